#pragma once
// "navdemo": a dozen deer crossing a meadow between two grazing spots, round
// a fallen wall and a few boulders, and round one another. Shows the
// navigation mesh baked from the scene's colliders, crowd steering and the
// animator's walk and idle states.

namespace tq {
class Engine;
}

namespace tq::content {

inline constexpr const char* kNavDemoScene = "navdemo";
inline constexpr int kNavDemoBuildIndex = 20;

void registerNavDemo(Engine& engine);

}  // namespace tq::content
