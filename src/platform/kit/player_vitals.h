#pragma once
// The player's health and what hangs off it: damage with on-screen feedback,
// the lost-mission hook, death, the aiming flag, the use prompt on friendly
// animals, and automatic fire at what the crosshair covers.
//
// Lost mission: a hit that takes the hit points from 1 or more to below 1
// calls FailedGame() of the controller of the active scene (build index 4 or
// 5), then the player dies. A hit that arrives below 1 only pins the hit
// points at 0. Damage that is NaN or negative is ignored.
//
// Automatic fire (after every frame's updates): a ray from the main camera
// along its look direction, as far as the weapon in hand reaches; a collider
// tagged "Flesh" or "Metal" fires the weapon once, under all its own firing
// conditions, while the game's auto-fire toggle is on.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/physics/physics_types.h"

namespace tq {

class InputMapper;
class MissionController;
class NpcAgent;
class WeaponRack;

class PlayerVitals : public Component {
public:
    float hitPoints = 100.f;
    float maxHitPoints = 100.f;
    // Keep negative hit points for display instead of pinning them at 0.
    bool showHpUnderZero = false;
    bool dead = false;

    // On-screen hit feedback: the HUD flashes while now < lastHitTime + hitFlashTime.
    double lastHitTime = -16.0;
    float lastHitAmount = 0.f;
    float hitFlashTime = 0.5f;
    int hitCount = 0;
    // Where the last hit came from (the striking animal), for the HUD's
    // damage direction; written by whoever deals the hit, before it lands.
    Vec3 lastHitFrom{0.f};

    // "Game Type" read at creation; the wave and warm-up displays show only for 2.
    std::int32_t gameType = 0;
    bool showWaves = false;
    bool showWarmup = false;

    // Aiming down the sights (the camera and the zoom read it).
    bool zoomed = false;
    // The player object is to have no parent (the camera reads it).
    bool removeRoot = true;

    // The object holding the WeaponRack (under the camera).
    Ref<GameObject> weaponObj;
    Ref<WeaponRack> weaponRack;
    Ref<InputMapper> inputMapper;  // on the player object, found at creation when unset

    // Use prompt: a friendly follower under the crosshair within useRange.
    bool usePrompt = false;
    Ref<NpcAgent> useTarget;
    float useRange = 3.f;

    // Layers the player's rays test (shots, use, automatic fire).
    LayerMask rayMask;
    // The controller found at creation for the active scene's build index.
    Ref<MissionController> missionController;
    int autoFireShots = 0;  // shots automatic fire has fired (diagnostics)

    PlayerVitals();

    void ApplyDamage(float damage);
    void HealPlayer(float amount);
    // Death handling: input stops, the body falls (runs once).
    void Die();
    // Whether the HUD's hit flash is showing.
    bool hitFlashing() const;

protected:
    void onCreate() override;
    void update() override;
    void lateUpdate() override;

private:
    void updateAiming();
    void updateUsePrompt();
    void autoFire();
};

}  // namespace tq
