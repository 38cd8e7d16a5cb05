#pragma once
// A look area: one finger dragging over it moves the look axes ("Mouse X",
// "Mouse Y") as the mouse does; two fingers pinching feed the zoom axis
// "Mouse Scroll Wheel" (spreading is positive, like the wheel rolled up).

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/ui/pointer.h"

namespace tq::touch {

class TouchPad : public Component, public ui::PointerHandler {
  public:
    std::string xAxis = axes::kMouseX;
    std::string yAxis = axes::kMouseY;
    std::string scrollAxis = axes::kMouseScrollWheel;
    // Look units per canvas unit dragged (the mouse gives 0.1 per pixel).
    float lookSensitivity = 0.1f;
    // Scroll units per canvas unit the two fingers spread.
    float pinchSensitivity = 0.01f;
    // Leave the desktop's mouse-as-finger out: its motion feeds the look axes
    // on its own.
    bool ignoreMouse = true;

    int fingers() const { return static_cast<int>(fingers_.size()); }

    void pointerDown(const ui::PointerEvent& e) override;
    void pointerDrag(const ui::PointerEvent& e) override;
    void pointerUp(const ui::PointerEvent& e) override;
    bool takesMouse() const override { return !ignoreMouse; }

  protected:
    void onCreate() override;
    void onDisable() override { fingers_.clear(); }

  private:
    struct Finger {
        int id;
        Vec2 position;  // screen pixels
    };
    float spread() const;
    std::vector<Finger> fingers_;  // at most two count
};

}  // namespace tq::touch
