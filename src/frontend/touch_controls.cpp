/*
 * Shows and places the on-screen controls to suit the input device, the scope, the screen and the
 * player's hand. reload reads the stored layout and hand and marks the last placement as outdated.
 * After that, lateUpdate picks the visible set and calls layOut, which returns early unless the
 * safe area's size, the dpi or the hand has changed. Layout rectangles come in pixels and are
 * divided by the canvas scale before they reach the UI.
 */
#include "frontend/touch_controls.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/store.h"
#include "platform/kit/aim_zoom.h"
#include "platform/touch/virtual_stick.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace tq {

namespace {

void show(GameObject* o, bool shown) {
    if (o && o->activeSelf() != shown) o->setActive(shown);
}

ui::RectTransform* rectOf(GameObject* o) { return o ? o->getComponent<ui::RectTransform>() : nullptr; }

}  // namespace

void TouchControls::onCreate() { reload(); }

void TouchControls::reload() {
    ProgressStore& s = store();
    stored_ = decodeLayout(s.getString(kLayoutKey));
    const std::int32_t hand = s.getInt(kLeftHandedKey, 0);
    if (hand != 0 && hand != 1) log().info("touch layout: \"" + std::string(kLeftHandedKey) + "\" is " + std::to_string(hand) + ", read as 1");
    leftHanded_ = hand != 0;
    // No real screen has a negative size, so the next layOut cannot match this key and must run.
    // The negative x also lets that pass log the controls that had to move.
    laidOutFor_ = Vec4(-1.f);
}

void TouchControls::layOut() {
    ui::UiSystem& ui = ui::UiSystem::of(engine());
    const ui::Rect safe = ui.safeRect();
    const Vec4 key(safe.size.x, safe.size.y, ui.dpi(), leftHanded_ ? 1.f : 0.f);
    if (key == laidOutFor_) return;
    const ui::Canvas* canvas = ui::Canvas::of(gameObject());
    const float scale = canvas ? canvas->scaleFor(static_cast<int>(safe.size.x),
                                                  static_cast<int>(safe.size.y))
                               : 1.f;
    const TouchScreen screen{safe.size, ui.dpi()};
    std::vector<std::string> fixed;
    places_ = resolveLayout(stored_, screen, leftHanded_, &fixed);
    // Told once a screen, not every frame.
    if (!fixed.empty() && laidOutFor_.x < 0.f) {
        std::string names;
        for (const std::string& n : fixed) names += (names.empty() ? "" : ", ") + n;
        log().info("touch layout: " + names + " did not fit this screen and moved");
    }
    laidOutFor_ = key;
    laidOutScale_ = scale;
    // Canvas units, a hair over so rounding never takes it under.
    const float finger = 1.01f * kMinControlMm * screen.pixelsPerMm() / scale;

    // The stick's zone: the lower part of the left thumb's half.
    if (auto* z = rectOf(stickZone.get())) {
        // With a size delta of 0 the zone fills its anchors: 45% of the width on the stick's side
        // and the height from 0.3 to 1.
        z->anchorMin = Vec2(leftHanded_ ? 0.55f : 0.f, 0.3f);
        z->anchorMax = Vec2(leftHanded_ ? 1.f : 0.45f, 1.f);
        z->pivot = Vec2(0.5f);
        z->anchoredPosition = Vec2(0.f);
        z->sizeDelta = Vec2(0.f);
    }
    if (auto* l = rectOf(lookPad.get())) {
        // The look pad takes the other 55% at full height, so the two areas meet without
        // overlapping.
        l->anchorMin = Vec2(leftHanded_ ? 0.f : 0.45f, 0.f);
        l->anchorMax = Vec2(leftHanded_ ? 0.55f : 1.f, 1.f);
        l->sizeDelta = Vec2(0.f);
        l->anchoredPosition = Vec2(0.f);
    }
    for (const Control& c : controls) {
        auto it = places_.find(c.name);
        if (it == places_.end()) continue;
        const ui::Rect r = placeRect(it->second, screen);
        // Pixels to canvas units: 180 pixels at a scale of 1.5 are 120 units.
        const Vec2 side = r.size / scale;
        // The base is placed relative to the zone, so the zone's centre is taken off first: (0 +
        // 0.45) / 2 = 0.225, or 0.775 when mirrored, and (0.3 + 1) / 2 = 0.65. These numbers must
        // follow the zone's anchors.
        if (c.name == "MoveStick" && stickZone) {
            // The base sits in the zone, offset from the zone's centre.
            const Vec2 zoneCentre = Vec2(leftHanded_ ? 0.775f : 0.225f, 0.65f) * safe.size;
            auto* stick = stickZone->getComponent<touch::VirtualStick>();
            // A stick in use keeps its base, so it does not jump away under the thumb.
            if (auto* b = rectOf(c.object.get()); b && !(stick && stick->held())) {
                b->anchorMin = b->anchorMax = b->pivot = Vec2(0.5f);
                b->anchoredPosition = (r.center() - zoneCentre) / scale;
                b->sizeDelta = side;
            }
            continue;
        }
        // Longer captions get smaller type. On a control 120 units wide, 3 bytes of text hit the
        // 0.24 limit and give 28.8, while 6 give 1.05 / 6 = 0.175 and so 21. The lower bound of 1
        // avoids dividing by zero for an empty caption.
        if (GameObject* cap = c.caption.get())
            if (auto* t = cap->getComponent<ui::Text>())
                t->fontSize = side.x * (c.name == "Fire" ? 0.26f
                                        : std::min(0.24f, 1.05f / static_cast<float>(std::max<std::size_t>(1, t->text.size()))));
        // Object and caption share one rectangle, centred on the same point.
        for (GameObject* o : {c.object.get(), c.caption.get()})
            if (auto* rt = rectOf(o)) {
                rt->anchorMin = rt->anchorMax = it->second.centre;
                rt->pivot = Vec2(0.5f);
                rt->anchoredPosition = Vec2(0.f);
                rt->sizeDelta = side;
            }
    }
    // The pause button and what sits left of it: a fingertip tall at least.
    float x = -20.f;
    if (auto* p = rectOf(pauseButton.get())) {
        const float s = std::max(96.f, finger);
        p->sizeDelta = Vec2(s);
        p->anchoredPosition.x = x;
        // A pause button of 96 units moves x from -20 to -128, its width plus a gap of 12. Without
        // a pause button the top buttons stay at -20.
        x -= s + 12.f;
    }
    for (const Ref<GameObject>& b : topButtons)
        if (auto* rt = rectOf(b.get())) {
            // Sizes only grow from what the button already has, so a button made larger than a
            // fingertip keeps its size.
            rt->sizeDelta.y = std::max(rt->sizeDelta.y, finger);
            rt->sizeDelta.x = std::max(rt->sizeDelta.x, 1.5f * finger);
            rt->anchoredPosition.x = x;
        }
}

void TouchControls::showFor(bool touch, bool scoped) {
    // Touch and scope make one number from 0 to 3, so a single comparison tells whether anything
    // must be switched.
    const int state = (touch ? 1 : 0) | (scoped ? 2 : 0);
    if (state == shownState_) return;
    shownState_ = state;
    touchShown_ = touch;
    for (const Control& c : controls) {
        const TouchControlDef* def = findTouchControl(c.name);
        // A control whose name has no definition stays hidden.
        const bool want =
            touch && def && (scoped ? def->shownScoped : def->shownUnscoped);
        show(c.object.get(), want);
        show(c.caption.get(), want);
    }
    // The stick goes away in the scope, but the look pad stays because aiming still needs it.
    show(stickZone.get(), touch && !scoped);
    show(lookPad.get(), touch);
}

void TouchControls::lateUpdate() {
    const bool touch = input().lastDevice() == Input::Device::Touch;
    const AimZoom* z = aimZoom.get();
    const bool scoped = z && z->scoped() && z->zoomed;
    showFor(touch, scoped);
    layOut();
}

}  // namespace tq
