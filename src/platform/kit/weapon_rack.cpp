/*
 * Keeps the rack's weapons in order and decides which one is in hand. Creation fills the list,
 * links each weapon back to the rack, hides them, marks which are carried and starts the selection
 * sequence for the stored position. After that, update turns input into calls of selectWeapon,
 * which starts SelectWeapon; that sequence lowers the old weapon, shows the new one and stamps
 * switchTime, which WeaponState::ready reads. The switching flag keeps a second switch from
 * starting and WeaponState::Fire from shooting while the old weapon is still being lowered.
 */
#include "platform/kit/weapon_rack.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_state.h"

namespace tq {

WeaponRack::WeaponRack() : rayMask(kAllLayers) {}

int WeaponRack::storedWeaponNo() {
    const std::int32_t stored = store().getInt("WeaponNo", 0);
    if (stored >= 0 && stored < static_cast<std::int32_t>(weapons.size())) return stored;
    // A hand-edited store: carry the first weapon rather than index past the list.
    log().errorOnce("kit.rack.weaponNo." + std::to_string(gameObject().serial()),
                    "WeaponRack: stored \"WeaponNo\" " + std::to_string(stored) +
                        " is outside 0.." + std::to_string(weapons.size() - 1) +
                        "; carrying weapon 0");
    return 0;
}

void WeaponRack::onCreate() {
    // Own set-up: the list, the player it serves.
    if (weapons.empty())
        for (const Transform* child : transform().children())
            if (WeaponState* w = child->gameObject().getComponent<WeaponState>()) weapons.emplace_back(w);
    // Each unset reference is derived from one already found, so the order matters: the player may
    // come from the vitals, and the input and ray mask come from the player.
    if (!vitals)
        vitals = playerObj ? playerObj->getComponent<PlayerVitals>()
                           : engine().findObjectOfType<PlayerVitals>(true);
    if (!playerObj && vitals) playerObj = &vitals->gameObject();
    if (!inputMapper && playerObj) inputMapper = playerObj->getComponent<InputMapper>();
    // Shots start at the camera, so the player's own layer is taken out of the mask to keep them
    // from stopping on the player's colliders.
    if (GameObject* player = playerObj) rayMask = kAllLayers & ~layerMask({player->layer()});
    for (const Ref<WeaponState>& w : weapons) {
        if (!w) continue;
        w->rack = this;
        w->gameObject().setActive(false);
    }
    if (weapons.empty()) {
        log().errorOnce("kit.rack.empty", "WeaponRack: no weapons under the rack");
        return;
    }

    // The weapon chosen on the weapon screen, in hand from the start; the
    // others carried when free or bought.
    const int chosen = storedWeaponNo();
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        WeaponState* w = weapons[i];
        if (!w) continue;
        // The chosen weapon counts as carried even when it is not bought; otherwise SelectWeapon
        // would refuse it and the hand would stay empty.
        w->haveWeapon = static_cast<int>(i) == chosen || w->boughtKey.empty() ||
                        store().getInt(w->boughtKey, 0) == 1;
        w->Refill();
    }
    // Started directly, because selectWeapon returns early when the index equals currentWeapon,
    // which is 0 before anything has been shown.
    startSequence(SelectWeapon(chosen));
}

bool WeaponRack::carries(int index) const {
    if (index < 0 || index >= static_cast<int>(weapons.size())) return false;
    const WeaponState* w = weapons[static_cast<std::size_t>(index)];
    return w && w->haveWeapon;
}

int WeaponRack::nextCarried(int direction) const {
    const int n = static_cast<int>(weapons.size());
    for (int k = 1; k < n; ++k) {
        // In C++ the remainder keeps the sign of the dividend, hence the added n: with 9 weapons,
        // 0 in hand and direction -1, -1 % 9 is -1, and (-1 + 9) % 9 gives 8.
        const int i = ((currentWeapon + direction * k) % n + n) % n;
        if (carries(i)) return i;
    }
    return currentWeapon;
}

Sequence WeaponRack::SelectWeapon(int index) {
    if (index < 0 || index >= static_cast<int>(weapons.size())) co_return;
    WeaponState* next = weapons[static_cast<std::size_t>(index)];
    if (!next || !next->haveWeapon) co_return;
    // Raised only after the checks, so that a refused index cannot leave the flag set.
    switching = true;
    // Lower the weapon in hand first.
    if (WeaponState* old = currentWeaponState; old && old != next) {
        co_await wait(switchDuration);
        old->gameObject().setActive(false);
    }
    next->gameObject().setActive(true);
    currentWeapon = index;
    currentWeaponState = next;
    // The new weapon's readyTime counts from here, after the lowering: with the defaults a switch
    // costs 0.3 + 0.4 = 0.7 seconds before it can fire.
    switchTime = time().time;
    switching = false;
    if (GameObject* player = playerObj)
        if (AimZoom* zoom = player->getComponent<AimZoom>())
            zoom->setAimTarget(next->aimFov, next->fpZoomInThirdPerson);
}

void WeaponRack::selectWeapon(int index) {
    if (switching || index == currentWeapon) return;
    startSequence(SelectWeapon(index));
}

void WeaponRack::update() {
    handleSelectionInput();
    // The recoil kick the camera adds settles back.
    cameraAnglesAnim = math::moveTowards(cameraAnglesAnim, Vec3(0.f), 10.f * time().deltaTime);
}

void WeaponRack::handleSelectionInput() {
    InputMapper* in = inputMapper;
    if (!in || weapons.empty()) return;
    const int n = static_cast<int>(weapons.size());
    // Keys, wheel, pad and touch all come through here: weapons not carried
    // are passed over.
    if (in->selectWeapon >= 0 && in->selectWeapon < n) {
        // A position in range that is not carried still ends the chain, so next and previous are
        // ignored in that frame.
        if (carries(in->selectWeapon)) selectWeapon(in->selectWeapon);
    } else if (in->nextWeaponPressed) {
        selectWeapon(nextCarried(+1));
    } else if (in->previousWeaponPressed) {
        selectWeapon(nextCarried(-1));
    }
}

}  // namespace tq
