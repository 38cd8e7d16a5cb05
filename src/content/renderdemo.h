#pragma once
// "renderdemo": a small lit corner of the quarry forest with a widget panel,
// to look at the renderer (screenshots, the window) and to drive from a
// script: the "Fog" button calls ToggleFog and logs "fog on" / "fog off".

namespace tq {
class Engine;
}

namespace tq::content {

inline constexpr const char* kRenderDemoScene = "renderdemo";
inline constexpr int kRenderDemoBuildIndex = 21;
// The same corner with no panel, for the application icon.
inline constexpr const char* kIconScene = "icon";
inline constexpr int kIconBuildIndex = 23;

void registerRenderDemo(Engine& engine);

}  // namespace tq::content
