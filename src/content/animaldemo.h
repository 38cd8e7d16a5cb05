#pragma once
// "animaldemo": every species standing in a row for each of its animator
// states (idle, walk, run, attack, dead), to look at the models and their
// poses side by side.

namespace tq {
class Engine;
}

namespace tq::content {

inline constexpr const char* kAnimalDemoScene = "animaldemo";
inline constexpr int kAnimalDemoBuildIndex = 22;

void registerAnimalDemo(Engine& engine);

}  // namespace tq::content
