#pragma once
// "craftdemo": the first hunt seen from the far corner of the meadow, over
// a hundred metres from the deer, the view laid on one's heart: one shot
// with a scoped rifle shows the replay of a long clean kill.

namespace tq {
class Engine;
}

namespace tq::content {

inline constexpr const char* kCraftDemoScene = "craftdemo";
inline constexpr int kCraftDemoBuildIndex = 31;

void registerCraftDemo(Engine& engine);

}  // namespace tq::content
