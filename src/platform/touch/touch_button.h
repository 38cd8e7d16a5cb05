#pragma once
// An on-screen button that holds a named Input button (fire, jump, aim,
// the camera toggle) for as long as a finger stays on it, so game code reads
// it like a key: button(), buttonDown(), buttonUp().

#include <string>

#include "platform/engine/component.h"
#include "platform/ui/pointer.h"

namespace tq::touch {

class TouchButton : public Component, public ui::PointerHandler {
  public:
    std::string buttonName;

    bool held() const { return held_; }

    void pointerDown(const ui::PointerEvent& e) override;
    void pointerUp(const ui::PointerEvent& e) override;

  protected:
    void onCreate() override;
    void onDisable() override;

  private:
    bool held_ = false;
    int pointer_ = 0;
};

}  // namespace tq::touch
