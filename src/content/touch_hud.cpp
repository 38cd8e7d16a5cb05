/*
 * Turns the touch layout's table into objects under one panel and registers them in a
 * TouchControls. buildTouchControls makes the look pad first, then the move stick, then two
 * stretched groups, one for buttons and one for captions. It then calls addTouchControl for the
 * table entries that lookOf gives a caption. addTouchControl writes into those two groups, so both
 * must be set before it is called, also when another builder uses it later for a control that
 * lookOf leaves blank.
 */
#include "content/touch_hud.h"

#include <string>

#include "content/hud_art.h"
#include "content/widgets.h"
#include "frontend/touch_controls.h"
#include "frontend/touch_layout.h"
#include "platform/kit/aim_zoom.h"
#include "platform/touch/touch_button.h"
#include "platform/touch/touch_pad.h"
#include "platform/touch/virtual_stick.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::content {

namespace {

namespace anchor = ui::anchor;

// An empty caption marks a name that buildTouchControls passes over; the fill still serves when
// such a control is added by hand.
struct Look {
    const char* caption;
    Vec4 fill;
};

// Dark enough to read over snow, edged in white to read over the sky; FIRE
// is red and the largest.
Look lookOf(const std::string& name) {
    const Vec4 dark(0.04f, 0.05f, 0.06f, 0.55f);
    if (name == "Fire") return {"FIRE", Vec4(0.80f, 0.16f, 0.08f, 0.82f)};
    if (name == "Aim") return {"AIM", Vec4(0.10f, 0.22f, 0.40f, 0.70f)};
    if (name == "Reload") return {"RELOAD", dark};
    if (name == "Jump") return {"JUMP", dark};
    if (name == "Crouch") return {"CROUCH", dark};
    if (name == "Sprint") return {"RUN", dark};
    if (name == "NextWeapon") return {"WEAPON", dark};
    if (name == "CameraToggle") return {"VIEW", dark};
    if (name == "Use") return {"USE", dark};
    if (name == "Zoom") return {"ZOOM", Vec4(0.10f, 0.22f, 0.40f, 0.70f)};
    if (name == "HoldBreath") return {"BREATH", dark};
    return {"", dark};
}

// Puts the disc on `o` itself and the ring on a stretched child, so the rim follows the size of
// `o`. The ring takes no raycasts, which leaves presses to the disc; the disc is returned so that
// a caller can switch its raycasts off as well.
ui::Image& round(Engine& e, GameObject& o, Vec4 fill) {
    ui::Image& disc = o.addComponent<ui::Image>();
    disc.texture = hud_art::atlas();
    disc.uv = hud_art::kDiscUv;
    disc.color = fill;
    GameObject& rim = e.createObject("Rim", &o.transform());
    rim.addComponent<ui::RectTransform>().stretch();
    ui::Image& ring = rim.addComponent<ui::Image>();
    ring.texture = hud_art::atlas();
    ring.uv = hud_art::kRingUv;
    ring.color = Vec4(1.f, 1.f, 1.f, 0.85f);
    ring.raycastTarget = false;
    return disc;
}

}  // namespace

// The first three names are answered here and not in lookOf, because a caption there would make
// buildTouchControls add a plain button for a table entry of that name. A name unknown to both
// gives an empty string, never null.
const char* touchCaption(const char* name) {
    const std::string n = name;
    if (n == "Binoculars") return "BINO";
    if (n == "Lure") return "LURE";
    if (n == "MoveStick") return "MOVE";
    return lookOf(n).caption;
}

TouchControls& buildTouchControls(Engine& e, GameObject& panel, AimZoom* aimZoom) {
    TouchControls& tc = panel.addComponent<TouchControls>();
    tc.aimZoom = aimZoom;
    // Dragging on the right of the screen looks around; the buttons sit over it.
    GameObject& lookPad = widgets::panel(e, "LookPad", panel, anchor::kRight, {0.f, 0.f});
    lookPad.addComponent<touch::TouchPad>();
    tc.lookPad = &lookPad;

    GameObject& zone = widgets::panel(e, "MoveStick", panel, anchor::kBottomLeft, {0.f, 0.f});
    touch::VirtualStick& stick = zone.addComponent<touch::VirtualStick>();
    tc.stickZone = &zone;
    GameObject& base = widgets::panel(e, "StickBase", zone, anchor::kCenter, {240.f, 240.f});
    // Neither the base nor the thumb takes raycasts, so the pictures do not catch touches meant
    // for the zone that carries the VirtualStick.
    round(e, base, Vec4(0.04f, 0.05f, 0.06f, 0.40f)).raycastTarget = false;
    GameObject& thumb = widgets::panel(e, "Thumb", base, anchor::kCenter, {0.f, 0.f});
    auto* thumbRect = thumb.getComponent<ui::RectTransform>();
    // Anchors at 27% and 73% with no extra size make the thumb 46% of its base, about 110 units on
    // a base of 240, and keep that share when the base is resized.
    thumbRect->anchorMin = Vec2(0.27f);
    thumbRect->anchorMax = Vec2(0.73f);
    thumbRect->sizeDelta = Vec2(0.f);
    round(e, thumb, Vec4(0.92f, 0.94f, 0.96f, 0.80f)).raycastTarget = false;
    stick.base = &base;
    stick.knob = &thumb;
    tc.controls.push_back({"MoveStick", &base, {}});

    GameObject& buttons = widgets::panel(e, "Buttons", panel, anchor::kCenter, {0.f, 0.f});
    buttons.getComponent<ui::RectTransform>()->stretch();
    // Made after the buttons' group so that the captions lie over the discs.
    GameObject& captions = widgets::panel(e, "Captions", panel, anchor::kCenter, {0.f, 0.f});
    captions.getComponent<ui::RectTransform>()->stretch();
    tc.buttonGroup = &buttons;
    tc.captionGroup = &captions;
    for (const TouchControlDef& def : touchControlDefs()) {
        const std::string name = def.name;
        if (const Look look = lookOf(name); look.caption[0]) addTouchControl(e, tc, def.name, look.caption);
    }
    return tc;
}

ui::Text& addTouchControl(Engine& e, TouchControls& tc, const char* name, const char* caption) {
    const Look look = lookOf(name);
    GameObject& b = widgets::panel(e, name, *tc.buttonGroup, anchor::kCenter, {96.f, 96.f});
    // A name without a look of its own gets the dark fill here, whatever caption was passed in.
    round(e, b, look.fill);
    b.addComponent<touch::TouchButton>().buttonName = name;
    ui::Text& t = widgets::label(e, name, *tc.captionGroup, caption, 17.f, anchor::kCenter,
                                 {96.f, 96.f});
    t.face = ui::FontFace::Bold;
    tc.controls.push_back({name, &b, &t.gameObject()});
    return t;
}

}  // namespace tq::content
