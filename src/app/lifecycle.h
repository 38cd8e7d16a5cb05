#pragma once
// The app sent to the background or losing focus (a phone call, another app,
// a click elsewhere on the desktop) and coming back: sound pauses, progress
// is committed to the file, and the scene's components hear it (a mission
// pauses itself). Coming back restores the sound as the player left it.

namespace tq {
class Engine;
class ProgressStore;
}  // namespace tq

namespace tq::app {

class AppLifecycle {
  public:
    AppLifecycle(Engine& engine, ProgressStore& store) : engine_(engine), store_(store) {}

    // A repeat of the current state does nothing.
    void setBackground(bool background);
    bool background() const { return background_; }

  private:
    Engine& engine_;
    ProgressStore& store_;
    bool background_ = false;
    bool soundWasPaused_ = false;  // the listener's pause before going away
};

}  // namespace tq::app
