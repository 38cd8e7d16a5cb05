#pragma once
// One weapon of the player's rack: its tuning, ammunition, and the shot.
//
// A shot is a ray (one per pellet) from the main camera along its forward,
// bent by the spread, as far as `range`, against the rack's ray mask; what it
// hits takes `damage` through its DamageReceiver. Firing needs: the weapon
// carried and in hand, ready (switchTime + readyTime passed), not reloading,
// a round in the magazine, fireInterval since the last shot, and a live
// player. An empty magazine with rounds in reserve starts a reload.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/physics/physics_types.h"

namespace tq {

class WeaponRack;
namespace audio {
class AudioSource;
}

class WeaponState : public Component {
public:
    enum class Kind { Melee, Pistol, Smg, Shotgun, Rifle, Sniper };

    // --- tuning (set by the rack's table or the scene)
    std::string weaponName;
    Kind kind = Kind::Pistol;
    float range = 100.f;        // metres
    float damage = 20.f;        // per pellet
    int pellets = 1;            // rays per shot
    float fireInterval = 0.25f; // seconds between shots
    bool automatic = false;     // holding fire keeps firing
    float spread = 1.f;         // degrees off the look direction, hip fire
    float aimSpread = 0.2f;     // degrees, while zoomed
    int magazineSize = 12;
    int maxReserve = 48;
    float reloadTime = 1.2f;    // seconds
    float recoilPitch = 1.f;    // degrees the view kicks up per shot
    float recoilYaw = 0.3f;     // degrees, either side at random
    float aimFov = 50.f;        // field of view while zoomed, degrees
    bool isSilent = false;      // shots animals cannot hear
    float readyTime = 0.4f;     // seconds after a switch before it fires or aims
    float meleeSwingDelay = 0.f;  // seconds of a melee swing; 0 for guns
    // The scoped rifle: aiming in third person drops the view to first person.
    bool fpZoomInThirdPerson = false;
    float muzzleFlashTime = 0.05f;  // seconds the flash shows

    // The store key that reads 1 once the shop has sold this weapon; empty:
    // always carried. An unbought weapon is not carried, whatever the input.
    std::string boughtKey;

    // --- state
    bool haveWeapon = false;       // carried
    int bulletsLeft = 0;           // in the magazine
    int ammo = 0;                  // in reserve
    bool reloading = false;
    double lastShotStartTime = -16.0;  // game time the last shot began
    double releaseTimer = 0.0;     // game time fire was last let go
    double muzzleFlashUntil = -16.0;
    int shotsFired = 0;
    // What the last shot did, for the HUD's cues and the hunt's tally: any
    // pellet on an animal, whether one killed it, and how far it flew.
    struct ShotResult {
        bool hit = false;
        bool killed = false;
        float distance = 0.f;  // metres to the hit, or to what the miss struck (0: nothing)
        Vec3 point{0.f};       // where it struck, when distance > 0
    };
    ShotResult lastShot;
    int shotsHit = 0;  // shots with at least one pellet on an animal
    Ref<GameObject> muzzleFlashObj;  // shown while the flash lasts
    Ref<WeaponRack> rack;            // the rack holding it
    audio::ClipPtr fireSound;        // synthesized for its kind when unset
    Ref<audio::AudioSource> audioSource;

    // The normal fire operation: one shot when every firing condition holds.
    bool Fire();
    // Starts a reload when the magazine is not full and rounds are in reserve.
    bool Reload();
    // Full magazine and reserve.
    void Refill();
    bool ready() const;
    bool muzzleFlashing() const;

protected:
    void onCreate() override;
    void update() override;
    void onDisable() override;

private:
    Sequence ReloadSequence();
    void shoot();
    Vec3 spreadDirection(const Vec3& forward, const Vec3& up, const Vec3& right, float degrees);
    bool fireWasHeld_ = false;
    std::vector<RaycastHit> rayHits_;  // one ray's, storage kept between shots
};

}  // namespace tq
