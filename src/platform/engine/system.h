#pragma once
// A platform service that takes part in the frame, and the one list of the
// order systems run in within each phase. A system's header needs only this.

namespace tq {

class Engine;

// Systems run in ascending order within their phase (simulate, render).
namespace systemOrder {
inline constexpr int kNavigation = 100;     // agents move before animation samples them
inline constexpr int kAnimation = 200;      // poses before physics moves the colliders
inline constexpr int kPhysics = 300;
inline constexpr int kDesktopUrls = 0;      // reaps finished browser processes
inline constexpr int kAudio = 800;          // after everything that moves a source
inline constexpr int kAds = 850;
inline constexpr int kNotifications = 860;
inline constexpr int kUi = 900;             // the widgets' draw list before the frame draws
inline constexpr int kRender = 1000;        // last: draws what the others left
}  // namespace systemOrder

// Hooks default to nothing.
class System {
  public:
    virtual ~System() = default;
    // Right after the frame's input is sampled, before any component reads it.
    virtual void inputSampled(Engine&) {}
    virtual void simulate(Engine&) {}
    virtual void render(Engine&) {}
    // The old scene's objects are about to go.
    virtual void sceneUnloading(Engine&) {}
    // The new scene's objects exist but none is created yet (bake from them).
    virtual void sceneBuilt(Engine&) {}
    // The new scene's components are created and enabled.
    virtual void sceneLoaded(Engine&) {}
};

}  // namespace tq
