#pragma once
// An on-screen stick: a finger that goes down on its rect and drags from the
// centre sets two named axes (by default "Horizontal" and "Vertical") in
// [-1, 1]; lifting the finger puts them back to 0. Up on the screen is +1.
// With a base set, the rect is the stick's zone: the base (knob inside it)
// comes to where the thumb lands and goes back to its rest place on release.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/ui/pointer.h"

namespace tq::touch {

class VirtualStick : public Component, public ui::PointerHandler {
  public:
    std::string horizontalAxis = axes::kHorizontal;
    std::string verticalAxis = axes::kVertical;
    // Canvas units from the centre to full deflection; 0 takes half the
    // rect's smaller side.
    float radius = 0.f;
    // Deflection below this fraction of the radius reads 0; beyond it the
    // value rises from 0, so there is no jump.
    float deadZone = 0.1f;
    // Optional knob object (with a RectTransform) moved under the finger.
    Ref<GameObject> knob;
    // Optional base object (a RectTransform centred in the zone) that follows
    // the thumb's landing point; the deflection is measured from it.
    Ref<GameObject> base;

    Vec2 value() const { return value_; }
    bool held() const { return held_; }

    void pointerDown(const ui::PointerEvent& e) override;
    void pointerDrag(const ui::PointerEvent& e) override;
    void pointerUp(const ui::PointerEvent& e) override;

  protected:
    void onCreate() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    void follow(const ui::PointerEvent& e);
    void land(const ui::PointerEvent& e);
    void feed(Vec2 v, Vec2 knobOffset);
    std::string source_;
    Vec2 value_{0.f};
    bool held_ = false;
    int pointer_ = 0;
    Vec2 centre_{0.f};      // screen pixels the deflection is measured from
    Vec2 rest_{0.f};        // the base's place before the thumb came
    float baseRadius_ = 0.f;  // canvas units
};

}  // namespace tq::touch
