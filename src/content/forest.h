#pragma once
// Low-poly props the outdoor scenes share.

#include <memory>

namespace tq::render {
class Mesh;
}

namespace tq::content {

// A pine: trunk and two cones of needles, about 6 m tall, one mesh.
std::shared_ptr<render::Mesh> pineMesh();

}  // namespace tq::content
