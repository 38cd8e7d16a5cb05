#pragma once
// "models": the model viewer. Every model under data/models/ in turn, each
// animal once per clip, two seconds a stop, on a lawn under the sun, framed
// from three quarters in front, with its name and clip at the top. For
// screenshots and for whoever makes models: `--scene models`, then a
// screenshot every two seconds.

#include <string>
#include <vector>

namespace tq {
class Engine;
}

namespace tq::content {

inline constexpr const char* kModelViewerScene = "models";
inline constexpr int kModelViewerBuildIndex = 26;
inline constexpr float kModelViewerStopSeconds = 2.f;  // game seconds a stop

// The stops in order: "deer Idle", ..., "weapon_mp5", ...
std::vector<std::string> modelViewerStops();

void registerModelViewer(Engine& engine);

}  // namespace tq::content
