#pragma once
// The trophy lodge's screen: the species' records and the levels' stars.

namespace tq {
class Engine;
}

namespace tq::content {

void buildLodgeScene(Engine& e);

}  // namespace tq::content
