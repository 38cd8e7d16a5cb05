#include "content/mission_hud.h"

#include <cmath>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/ui/text.h"
#include "progress/mission/mission_flow.h"

namespace tq::content {

namespace {
void show(const Ref<GameObject>& o, bool shown) {
    if (o && o->activeSelf() != shown) o->setActive(shown);
}
}  // namespace

void MissionHud::lateUpdate() {
    if (MissionFlow* f = flow.get();
        f && (input().buttonDown("Escape") || input().buttonDown("Pad Start"))) {
        if (f->PausePanel && f->PausePanel->activeSelf())
            f->Resume_Game();
        else if (!f->anyPanelShowing() && !(f->ObjectivePanel && f->ObjectivePanel->activeSelf()))
            f->Game_Paused();
    }
    if (PlayerVitals* v = vitals.get()) {
        if (hpText)
            hpText->text = "HP " + std::to_string(static_cast<int>(std::ceil(v->hitPoints)));
        show(hitFlash, v->hitFlashing());
        show(usePrompt, v->usePrompt);
    }
    const bool scoped = aimZoom && aimZoom->scopeOverlay;
    show(scope, scoped);
    show(crosshair, !scoped);
    WeaponState* w = rack ? rack->currentWeaponState.get() : nullptr;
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

}  // namespace tq::content
