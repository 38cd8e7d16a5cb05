/*
 * Turns damage into death and refreshes the aiming flag, use prompt and automatic fire every
 * frame. ApplyDamage() lowers the hit points and, when they cross below 1, reports the failed
 * mission and calls Die(), whose dead flag then blocks healing, aiming, the prompt and automatic
 * fire. The prompt and automatic fire cast along the main camera's view with the same rayMask,
 * which onCreate() prepares first.
 */
#include "platform/kit/player_vitals.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/mission_controller.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"

namespace tq {

PlayerVitals::PlayerVitals() : rayMask(kAllLayers) {}

void PlayerVitals::onCreate() {
    missionController = MissionController::forActiveScene(engine());
    const int index = engine().activeScene().buildIndex;
    if ((index == 4 || index == 5) && !missionController)
        log().errorOnce("kit.vitals.noController",
                        "PlayerVitals: the mission scene has no mission controller for its build "
                        "index; the mission cannot be lost");

    gameType = store().getInt("Game Type", 0);
    showWaves = showWarmup = gameType == 2;

    // The player's rays never stop at the player's own body.
    rayMask &= ~layerMask({gameObject().layer()});
    // Only unset references are looked up, so ones assigned beforehand are kept.
    if (!inputMapper) inputMapper = gameObject().getComponent<InputMapper>();
    if (!weaponRack && weaponObj) weaponRack = weaponObj->getComponentInChildren<WeaponRack>(true);
}

bool PlayerVitals::hitFlashing() const { return time().time < lastHitTime + hitFlashTime; }

void PlayerVitals::ApplyDamage(float damage) {
    // Infinity is dropped too, but 0 passes: it counts as a hit and restarts the flash.
    if (!std::isfinite(damage) || damage < 0.f) return;
    // Already down: only pin the display.
    if (hitPoints < 1.f) {
        if (!showHpUnderZero) hitPoints = 0.f;
        return;
    }
    // Death starts below 1, not at 0: 30 points minus 29.5 leaves 0.5, which kills. That 0.5 stays
    // until a later hit pins it, since the clamp below only catches negatives.
    hitPoints -= damage;
    lastHitTime = time().time;
    lastHitAmount = damage;
    ++hitCount;
    if (hitPoints < 1.f) {
        if (!showHpUnderZero && hitPoints < 0.f) hitPoints = 0.f;
        // The controller is told before Die() runs, so dead is still false during this call.
        if (MissionController* c = missionController) c->FailedGame();
        Die();
    }
}

void PlayerVitals::HealPlayer(float amount) {
    if (dead || !std::isfinite(amount) || amount <= 0.f) return;
    // The cap cuts any excess: 90 plus 25 with a maximum of 100 gives 100.
    hitPoints = std::fmin(maxHitPoints, hitPoints + amount);
}

void PlayerVitals::Die() {
    // Lowering the hit points and reporting the failed mission belong to ApplyDamage(); a direct
    // call does neither.
    if (dead) return;
    dead = true;
    zoomed = false;
    usePrompt = false;
    if (PlayerMotor* motor = gameObject().getComponent<PlayerMotor>()) motor->kill();
    if (InputMapper* in = inputMapper) in->inputEnabled = false;
}

void PlayerVitals::update() {
    updateAiming();
    updateUsePrompt();
}

void PlayerVitals::updateAiming() {
    InputMapper* in = inputMapper;
    WeaponRack* rack = weaponRack;
    WeaponState* weapon = rack ? rack->currentWeaponState.get() : nullptr;
    // Recomputed from scratch each frame, so releasing the button, reloading or switching weapons
    // ends aiming without any separate reset.
    zoomed = !dead && in && in->aimHeld && weapon && weapon->ready() && !weapon->reloading &&
             !rack->switching;
}

void PlayerVitals::updateUsePrompt() {
    // Cleared before the tests, so every early return leaves no prompt or target from the previous
    // frame.
    usePrompt = false;
    useTarget = nullptr;
    if (dead) return;
    render::Camera* cam = render::Camera::main(engine());
    if (!cam) return;
    const Transform& view = cam->transform();
    RaycastHit hit;
    if (!PhysicsWorld::of(engine()).raycast(view.position(), view.forward(), hit, useRange, rayMask,
                                            TriggerHits::Ignore))
        return;
    GameObject* object = hit.gameObject();
    // The collider struck may sit on a child object, so the agent is searched for up the
    // hierarchy.
    NpcAgent* npc = object ? object->getComponentInParent<NpcAgent>() : nullptr;
    if (!npc || !npc->isActiveAndEnabled() || npc->factionNum != 1 || !npc->followOnUse) return;
    usePrompt = true;
    useTarget = npc;
    if (InputMapper* in = inputMapper; in && in->usePressed) npc->CommandNPC();
}

void PlayerVitals::lateUpdate() { autoFire(); }

void PlayerVitals::autoFire() {
    const auto& autoFireOn = kit::hooks().autoFireOn;
    if (dead || !autoFireOn) return;
    WeaponRack* rack = weaponRack;
    WeaponState* weapon = rack ? rack->currentWeaponState.get() : nullptr;
    render::Camera* cam = render::Camera::main(engine());
    if (!weapon || !cam) return;
    const Transform& view = cam->transform();
    RaycastHit hit;
    if (!PhysicsWorld::of(engine()).raycast(view.position(), view.forward(), hit, weapon->range,
                                            rayMask, TriggerHits::Ignore))
        return;
    GameObject* object = hit.gameObject();
    if (!object || !(object->compareTag(kit::kFleshTag) || object->compareTag(kit::kMetalTag)))
        return;
    // The toggle is asked last, only once a tagged target is in range; the earlier test merely
    // checks that a hook is installed.
    if (!autoFireOn()) return;
    // A refused shot isn't counted, and the next frame tries again while the target stays covered.
    if (weapon->Fire()) ++autoFireShots;
}

}  // namespace tq
