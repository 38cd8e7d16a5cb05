#include "platform/touch/touch_button.h"

#include "platform/engine/input.h"
#include "platform/ui/ui_system.h"

namespace tq::touch {

void TouchButton::onCreate() { ui::UiSystem::of(engine()); }

void TouchButton::pointerDown(const ui::PointerEvent& e) {
    if (held_ || buttonName.empty()) return;
    held_ = true;
    pointer_ = e.id;
    input().press(buttonName);
}

// Sliding off keeps it held, as a thumb on a phone wanders.
void TouchButton::pointerUp(const ui::PointerEvent& e) {
    if (!held_ || e.id != pointer_) return;
    held_ = false;
    input().release(buttonName);
}

void TouchButton::onDisable() {
    if (!held_) return;
    held_ = false;
    input().release(buttonName);
}

}  // namespace tq::touch
