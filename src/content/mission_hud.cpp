/*
 * Copies the state of the player's vitals, weapon and zoom into HUD texts and visibility flags
 * each frame, after handling the pause key. Data flows one way, from the kit's components to the
 * widgets, except that the key calls into the mission flow. Unset references are skipped, so a
 * partly wired HUD still runs.
 */
#include "content/mission_hud.h"

#include <cmath>
#include <algorithm>
#include <optional>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "progress/mission/mission_flow.h"

namespace tq::content {

namespace {
// Touches the object only when its state differs, so calling this every frame costs no repeated
// activation.
void show(const Ref<GameObject>& o, bool shown) {
    if (o && o->activeSelf() != shown) o->setActive(shown);
}
}  // namespace

void MissionHud::lateUpdate() {
    if (MissionFlow* f = flow.get();
        f && (input().buttonDown("Escape") || input().buttonDown("Pad Start"))) {
        // The key closes an open pause panel, but opens one only when no other panel is up and the
        // objective has been dismissed.
        if (f->PausePanel && f->PausePanel->activeSelf())
            f->Resume_Game();
        else if (!f->anyPanelShowing() && !(f->ObjectivePanel && f->ObjectivePanel->activeSelf()))
            f->Game_Paused();
    }
    if (PlayerVitals* v = vitals.get()) {
        // Rounded up, so a player with 0.2 hit points left reads 1 and not 0.
        if (hpText)
            hpText->text = "HP " + std::to_string(static_cast<int>(std::ceil(v->hitPoints)));
        show(hitFlash, v->hitFlashing());
        show(usePrompt, v->usePrompt);
    }
    const bool scoped = aimZoom && aimZoom->scopeOverlay;
    show(scope, scoped);
    show(crosshair, !scoped);
    if (scoped) fitScope();
    WeaponState* w = rack ? rack->currentWeaponState.get() : nullptr;
    // With no current weapon the weapon and ammunition texts keep their last contents.
    if (!w) return;
    if (weaponText) weaponText->text = w->weaponName;
    if (ammoText) {
        if (w->kind == WeaponState::Kind::Melee)
            ammoText->text = "";
        else if (w->reloading)
            ammoText->text = "reloading";
        else
            ammoText->text = std::to_string(w->bulletsLeft) + " / " + std::to_string(w->ammo);
    }
}

// The lens is a circle as tall as the HUD; the masks fill the sides.
void MissionHud::fitScope() {
    GameObject* s = scope.get();
    ui::UiSystem& ui = ui::UiSystem::of(engine());
    const auto rect = s ? ui.screenRect(*s) : std::nullopt;
    const ui::Canvas* canvas = s ? ui::Canvas::of(*s) : nullptr;
    if (!rect || !canvas) return;
    const ui::Rect safe = ui.safeRect();
    // Converts the scope's pixel size to canvas units: 1920 by 1080 pixels at scale 1.5 are 1280
    // by 720 units.
    const float scale =
        canvas->scaleFor(static_cast<int>(safe.size.x), static_cast<int>(safe.size.y));
    const Vec2 units = rect->size / scale;
    const float side = units.y;
    // For 1280 by 720 units each mask is 280 + 2 = 282 wide; on a HUD taller than wide it is just
    // 2.
    const float mask = std::max(0.f, 0.5f * (units.x - side)) + 2.f;
    if (Transform* t = s->transform().find("Lens"))
        if (auto* rt = t->gameObject().getComponent<ui::RectTransform>()) rt->sizeDelta = Vec2(side);
    const float sign[2] = {-1.f, 1.f};
    int i = 0;
    for (const char* name : {"LeftMask", "RightMask"}) {
        if (Transform* t = s->transform().find(name))
            if (auto* rt = t->gameObject().getComponent<ui::RectTransform>()) {
                rt->sizeDelta = Vec2(mask, units.y + 4.f);
                // Centres the mask at 360 + 141 - 1 = 500 in that example, covering 359 to 641:
                // one unit over the lens and one past the edge, so no seam shows.
                rt->anchoredPosition = Vec2(sign[i] * 0.5f * (side + mask) - sign[i] * 1.f, 0.f);
            }
        // Advances even when a mask is missing, so the right one keeps its positive sign.
        ++i;
    }
    if (ui::Text* z = zoomText.get(); z && aimZoom) {
        // A scope with a single step shows no zoom line; otherwise the zero-based step is shown
        // from 1, as in "ZOOM 1/3".
        const std::size_t steps = aimZoom->scopeSteps.size();
        std::string line = steps > 1 ? "ZOOM " + std::to_string(aimZoom->zoomStep + 1) + "/" +
                                           std::to_string(steps) +
                                           (input().lastDevice() == Input::Device::Touch
                                                ? ""
                                                : "   X: next zoom   Alt: hold breath")
                                     : "";
        // Replaces the zoom line, whatever the number of steps.
        if (aimZoom->holdingBreath) line = "BREATH HELD";
        if (z->text != line) z->text = line;
    }
}

}  // namespace tq::content
