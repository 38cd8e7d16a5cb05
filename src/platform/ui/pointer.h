#pragma once
// Components that take pointers (mouse or fingers) from the widget system:
// a pointer that goes down on a widget belongs to the handler found on that
// widget or its nearest ancestor until it lifts.

#include "platform/engine/math.h"
#include "platform/ui/rect.h"

namespace tq::ui {

struct PointerEvent {
    int id = 0;          // finger id; Touch::kMouseFinger for the mouse
    Vec2 position{0.f};  // screen pixels
    Vec2 delta{0.f};     // since the last frame, pixels
    Rect targetRect;     // the handler's rect on the screen, pixels
    float scale = 1.f;   // screen pixels per canvas unit
    bool over() const { return targetRect.contains(position); }
};

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual void pointerDown(const PointerEvent&) {}
    // Every frame the pointer moves while held.
    virtual void pointerDrag(const PointerEvent&) {}
    virtual void pointerUp(const PointerEvent&) {}
    // A mouse press this handler takes is the handler's alone: the game does
    // not also read it as the fire button (see Input::claimMouse).
    virtual bool takesMouse() const { return true; }
};

}  // namespace tq::ui
