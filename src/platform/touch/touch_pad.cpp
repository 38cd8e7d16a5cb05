/*
 * Tracks up to two fingers and turns their drags into axis deltas. One finger feeds the look axes;
 * with two, the change in their distance feeds the scroll axis.
 */
#include "platform/touch/touch_pad.h"

#include <algorithm>

#include "platform/ui/ui_system.h"

namespace tq::touch {

void TouchPad::onCreate() { ui::UiSystem::of(engine()); }

float TouchPad::spread() const {
    return fingers_.size() >= 2 ? glm::distance(fingers_[0].position, fingers_[1].position) : 0.f;
}

void TouchPad::pointerDown(const ui::PointerEvent& e) {
    // The mouse looks by its own motion already; as a finger it would turn twice.
    if (ignoreMouse && e.id == Touch::kMouseFinger) return;
    // A third finger is not stored, so its drags are ignored until it lands again.
    if (fingers_.size() < 2) fingers_.push_back({e.id, e.position});
}

void TouchPad::pointerDrag(const ui::PointerEvent& e) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [&](const Finger& f) { return f.id == e.id; });
    if (it == fingers_.end()) return;
    if (fingers_.size() == 1) {
        const Vec2 d = (e.position - it->position) / e.scale;
        input().addAxisDelta(xAxis, d.x * lookSensitivity);
        input().addAxisDelta(yAxis, -d.y * lookSensitivity);
        it->position = e.position;
        return;
    }
    const float before = spread();
    // Stored while pinching too, so when one finger lifts the other looks on from here without a
    // jump. Spreading from 100 to 150 pixels at scale 1 adds 50 * 0.01 = 0.5.
    it->position = e.position;
    input().addAxisDelta(scrollAxis, (spread() - before) / e.scale * pinchSensitivity);
}

void TouchPad::pointerUp(const ui::PointerEvent& e) {
    std::erase_if(fingers_, [&](const Finger& f) { return f.id == e.id; });
}

}  // namespace tq::touch
