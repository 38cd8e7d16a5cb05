/*
 * Turns one finger's drag into two axis values. A press fixes the centre in land(), then follow()
 * measures the finger from it and feed() writes the axes and moves the knob. Release and disabling
 * feed zero, so no deflection lingers.
 */
#include "platform/touch/virtual_stick.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace tq::touch {

void VirtualStick::onCreate() {
    ui::UiSystem::of(engine());
    // Its own source, so a keyboard or a second stick on the same axis add up.
    source_ = "touch stick " + std::to_string(gameObject().serial());
}

void VirtualStick::pointerDown(const ui::PointerEvent& e) {
    if (held_) return;  // one finger steers
    held_ = true;
    pointer_ = e.id;
    land(e);
    follow(e);
}

void VirtualStick::pointerDrag(const ui::PointerEvent& e) {
    if (held_ && e.id == pointer_) follow(e);
}

void VirtualStick::pointerUp(const ui::PointerEvent& e) {
    if (!held_ || e.id != pointer_) return;
    held_ = false;
    feed(Vec2(0.f), Vec2(0.f));
    if (GameObject* b = base.get())
        if (auto* rt = b->getComponent<ui::RectTransform>()) rt->anchoredPosition = rest_;
}

// The base comes under the thumb, kept whole inside the zone.
void VirtualStick::land(const ui::PointerEvent& e) {
    centre_ = e.targetRect.center();
    baseRadius_ = 0.f;
    GameObject* b = base.get();
    auto* rt = b ? b->getComponent<ui::RectTransform>() : nullptr;
    if (!rt) return;
    // Saved before the base moves, for pointerUp() and onDisable() to restore.
    rest_ = rt->anchoredPosition;
    baseRadius_ = 0.5f * std::min(rt->sizeDelta.x, rt->sizeDelta.y);
    const Vec2 half = e.targetRect.size * 0.5f / e.scale;
    // How far the base's centre may go: a zone 400 wide with a base 100 wide leaves 200 - 50 =
    // 150, so a thumb landing at 180 puts it at 150. A base larger than the zone stays centred.
    const Vec2 room = glm::max(half - Vec2(baseRadius_), Vec2(0.f));
    const Vec2 at = glm::clamp((e.position - e.targetRect.center()) / e.scale, -room, room);
    rt->anchoredPosition = at;
    centre_ = e.targetRect.center() + at * e.scale;
}

void VirtualStick::onDisable() {
    // rest_ belongs to the current press, so the base is moved back only while held.
    if (held_)
        if (GameObject* b = base.get())
            if (auto* rt = b->getComponent<ui::RectTransform>()) rt->anchoredPosition = rest_;
    held_ = false;
    feed(Vec2(0.f), Vec2(0.f));
}

// Its source would otherwise outlive it in Input, one per scene load.
void VirtualStick::onDestroy() { input().removeAxisSource(source_); }

void VirtualStick::follow(const ui::PointerEvent& e) {
    const float r =
        radius > 0.f       ? radius
        : baseRadius_ > 0.f ? baseRadius_
                           : 0.5f * std::min(e.targetRect.size.x, e.targetRect.size.y) / e.scale;
    if (r <= 0.f) return;
    // Canvas units from the centre, y up.
    Vec2 d = (e.position - centre_) / e.scale;
    d.y = -d.y;
    const float len = glm::length(d);
    const Vec2 clamped = len > r ? d * (r / len) : d;
    const float m = std::min(len / r, 1.f);
    Vec2 v(0.f);
    // With a dead zone of 0.1, m = 0.55 gives 0.45 / 0.9 = 0.5. As m is at most 1, passing the
    // test means deadZone is below 1 and the divisor is not zero.
    if (m > deadZone && len > 0.f) v = (d / len) * ((m - deadZone) / (1.f - deadZone));
    feed(v, Vec2(clamped.x, -clamped.y));
}

void VirtualStick::feed(Vec2 v, Vec2 knobOffset) {
    value_ = v;
    input().setAxis(horizontalAxis, v.x, source_);
    input().setAxis(verticalAxis, v.y, source_);
    if (GameObject* k = knob.get())
        if (auto* rt = k->getComponent<ui::RectTransform>()) rt->anchoredPosition = knobOffset;
}

}  // namespace tq::touch
