/*
 * Runs one weapon: reads fire and reload input while it is the one in hand, checks the firing
 * conditions, casts the rays and moves rounds from reserve to magazine. update calls Fire, which
 * takes a round and calls shoot; shoot applies the recoil, settles what each pellet meets and
 * leaves the outcome in lastShot and shotsHit. Reload starts a timed sequence whose reloading flag
 * blocks Fire until it ends or onDisable clears it. The rack supplies the player, input, ray mask
 * and switch time, so a weapon without one does not fire.
 */
#include "platform/kit/weapon_state.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "platform/audio/audio_source.h"
#include "platform/audio/synth.h"
#include "platform/engine/engine.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"

namespace tq {

namespace {

// One synthesized report per kind of weapon, shared by every rack.
audio::ClipPtr shotClip(WeaponState::Kind kind, Log& log) {
    static std::map<WeaponState::Kind, audio::ClipPtr> cache;
    if (auto it = cache.find(kind); it != cache.end()) return it->second;
    namespace s = audio::synth;
    s::Samples samples;
    switch (kind) {
    case WeaponState::Kind::Melee:
        samples = s::noiseBurst(0.12f, 11, 2500.f, 0.03f, 0.3f);
        break;
    case WeaponState::Kind::Pistol:
        samples = s::mix(s::noiseBurst(0.25f, 21, 5000.f, 0.04f), s::sweep(220.f, 80.f, 0.1f), 0.3f);
        break;
    case WeaponState::Kind::Smg:
        samples = s::mix(s::noiseBurst(0.18f, 31, 6000.f, 0.03f), s::sweep(300.f, 120.f, 0.06f), 0.2f);
        break;
    case WeaponState::Kind::Shotgun:
        samples = s::mix(s::noiseBurst(0.5f, 41, 2500.f, 0.09f, 0.8f), s::sweep(120.f, 40.f, 0.2f), 0.5f);
        break;
    case WeaponState::Kind::Rifle:
        samples = s::mix(s::noiseBurst(0.35f, 51, 4000.f, 0.06f, 0.7f), s::sweep(180.f, 60.f, 0.12f), 0.4f);
        break;
    case WeaponState::Kind::Sniper:
        samples = s::mix(s::noiseBurst(0.8f, 61, 3000.f, 0.14f, 0.9f), s::sweep(150.f, 35.f, 0.3f), 0.5f);
        break;
    }
    audio::ClipPtr clip = audio::AudioClip::fromFloat("shot", samples, 1, s::kSampleRate, log);
    cache[kind] = clip;
    return clip;
}

}  // namespace

void WeaponState::onCreate() {
    // The rack sets this link in its own onCreate as well; searching here means that neither has
    // to be created first.
    if (!rack) rack = gameObject().getComponentInParent<WeaponRack>();
    if (!fireSound) fireSound = shotClip(kind, log());
    if (!audioSource) {
        auto& source = gameObject().addComponent<audio::AudioSource>();
        source.playOnAwake = false;
        source.spatialBlend = 0.f;  // the player's own weapon sounds in the head
        audioSource = &source;
    }
}

void WeaponState::onDisable() {
    // A weapon put away mid-reload starts the reload again when drawn.
    reloading = false;
    // Cleared so that a press from before the weapon was put away is not read as a release, and
    // stamped into releaseTimer, when it is drawn again.
    fireWasHeld_ = false;
}

bool WeaponState::ready() const {
    const WeaponRack* r = rack;
    // Without a rack, the rack's own starting value stands in: at game time 0 a readyTime of 0.4
    // has long passed, since 0 > -15.6.
    const double switched = r ? r->switchTime : -16.0;
    return time().time > switched + readyTime;
}

bool WeaponState::muzzleFlashing() const { return time().time < muzzleFlashUntil; }

bool WeaponState::Fire() {
    WeaponRack* r = rack;
    // Being current is not enough: until the lowering wait is over, currentWeaponState still names
    // the old weapon, so switching is tested too.
    if (!haveWeapon || !r || r->currentWeaponState != this || r->switching) return false;
    if (PlayerVitals* vitals = r->vitals; vitals && vitals->dead) return false;
    if (!ready() || reloading) return false;
    if (time().time < lastShotStartTime + fireInterval) return false;
    // A magazineSize of 0 marks a weapon that uses no rounds: it cannot run empty, and Reload
    // refuses it.
    const bool needsRounds = magazineSize > 0;
    if (needsRounds && bulletsLeft <= 0) {
        // The pull that finds the magazine empty is spent on the reload, not on a shot; with no
        // reserve either, Reload does nothing.
        Reload();
        return false;
    }
    if (needsRounds) --bulletsLeft;
    shoot();
    return true;
}

// Call this only through Fire, which has checked that the rack is set; the code below uses it
// without a test.
void WeaponState::shoot() {
    lastShotStartTime = time().time;
    ++shotsFired;
    muzzleFlashUntil = time().time + muzzleFlashTime;
    if (GameObject* flash = muzzleFlashObj) flash->setActive(true);
    if (audio::AudioSource* source = audioSource; source && fireSound)
        source->playOneShot(fireSound);

    WeaponRack* r = rack;
    // Recoil: the view kicks up and to a random side.
    const float yawKick = random().range(-recoilYaw, recoilYaw);
    LookController* look = nullptr;
    if (GameObject* player = r->playerObj)
        if (PlayerMotor* motor = player->getComponent<PlayerMotor>()) look = motor->lookController;
    if (!look) look = engine().findObjectOfType<LookController>();
    if (look) look->addRecoil(recoilPitch, yawKick);
    // A second, short-lived kick on top of addRecoil, which WeaponRack::update settles at 10
    // degrees per second. The default recoilPitch of 1 gives 0.5 degrees here, gone in about 0.05
    // seconds.
    r->cameraAnglesAnim += Vec3(-recoilPitch * 0.5f, 0.f, yawKick);

    // The rays: from the main camera along its forward, else from the weapon.
    const render::Camera* cam = render::Camera::main(engine());
    const Transform& view = cam ? cam->transform() : transform();
    const Vec3 origin = view.position();
    const bool aiming = r->vitals && r->vitals->zoomed;
    const float degrees = aiming ? aimSpread : spread;
    const PhysicsWorld& world = PhysicsWorld::of(engine());
    GameObject* attacker = r->playerObj ? r->playerObj.get() : &gameObject();
    ShotResult result;
    // Both hooks are optional: without shotDamage each pellet deals `damage`, and without shotPick
    // only the collider hits count.
    const auto& placed = kit::hooks().shotDamage;
    const auto& pick = kit::hooks().shotPick;
    // Lands the round on `object`'s receiver; false when the game says it
    // went by what is drawn of it.
    auto land = [&](GameObject& object, DamageReceiver& receiver, const Vec3& dir,
                    const Vec3& point, float distance) {
        std::optional<float> dealt = damage;
        if (placed) dealt = placed({this, &object, origin, dir, point, distance});
        if (!dealt) return false;
        // Read before the damage is applied, so that a pellet into an animal already dead does not
        // count as a kill.
        const bool wasDead = receiver.dead;
        receiver.ApplyDamage(*dealt, dir, point, attacker, false);
        // The first pellet to land sets distance and point, replacing what an earlier miss may
        // have left there.
        if (!result.hit) {
            result.distance = distance;
            result.point = point;
        }
        result.hit = true;
        result.killed = result.killed || (!wasDead && receiver.dead);
        return true;
    };
    auto missAt = [&](const Vec3& point, float distance) {
        // Keeps the first miss only, and only while no pellet has landed.
        if (!result.hit && result.distance <= 0.f) {
            result.distance = distance;
            result.point = point;
        }
    };
    for (int i = 0; i < std::max(1, pellets); ++i) {
        const Vec3 dir = spreadDirection(view.forward(), view.up(), view.right(), degrees);
        // Every collider along the ray, nearest first: a round that goes by
        // an animal's drawn body through its collider flies on.
        world.raycastAll(origin, dir, rayHits_, range, r->rayMask, TriggerHits::Ignore);
        std::sort(rayHits_.begin(), rayHits_.end(),
                  [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
        // The hook may offer one target of its own per ray, which is merged with the sorted
        // colliders by distance. With a pick at 20 m and colliders at 15 and 30, the 15 m one is
        // tried first, then the pick, then the 30 m one.
        kit::ShotPick picked;
        bool pending = pick && pick(origin, dir, range, picked) && picked.object;
        auto landPick = [&]() {
            // Cleared before the attempt, so a pick that does not land is not tried again at the
            // next collider.
            pending = false;
            DamageReceiver* receiver = picked.object->getComponentInParent<DamageReceiver>();
            return receiver && land(*picked.object, *receiver, dir, picked.point, picked.distance);
        };
        bool done = false;
        for (const RaycastHit& hit : rayHits_) {
            if (pending && picked.distance <= hit.distance && landPick()) {
                done = true;
                break;
            }
            GameObject* object = hit.gameObject();
            if (!object) continue;
            DamageReceiver* receiver = object->getComponentInParent<DamageReceiver>();
            // Whatever has no receiver stops the round, so a pick farther along the ray is not
            // reached.
            if (!receiver) {
                missAt(hit.point, hit.distance);
                done = true;
                break;
            }
            if (land(*object, *receiver, dir, hit.point, hit.distance)) {
                done = true;
                break;
            }
        }
        // Covers a pick that lies beyond the last collider, or a ray that met no collider.
        if (!done && pending) landPick();
    }
    lastShot = result;
    if (result.hit) ++shotsHit;
}

Vec3 WeaponState::spreadDirection(const Vec3& forward, const Vec3& up, const Vec3& right,
                                  float degrees) {
    if (degrees <= 0.f) return forward;
    // Uniform over the cone's disc: radius by the square root of a draw.
    const float r = std::tan(glm::radians(degrees)) * std::sqrt(random().value());
    const float a = random().value() * 2.f * glm::pi<float>();
    // The offset lies on a disc one unit ahead, which is why r is a tangent. At 1 degree a draw of
    // 0.25 gives r = 0.0175 * 0.5, half the radius, so a quarter of the draws fall in the inner
    // quarter of the area.
    return glm::normalize(forward + (right * std::cos(a) + up * std::sin(a)) * r);
}

bool WeaponState::Reload() {
    if (reloading || magazineSize <= 0 || bulletsLeft >= magazineSize || ammo <= 0) return false;
    if (!gameObject().activeInHierarchy()) return false;
    startSequence(ReloadSequence());
    return true;
}

Sequence WeaponState::ReloadSequence() {
    reloading = true;
    co_await wait(reloadTime);
    // Limited by both the free space and the reserve: a magazine of 12 with 5 left and 4 in
    // reserve takes min(7, 4) = 4, ending at 9 and 0.
    const int moved = std::min(magazineSize - bulletsLeft, ammo);
    bulletsLeft += moved;
    ammo -= moved;
    reloading = false;
}

void WeaponState::Refill() {
    bulletsLeft = magazineSize;
    ammo = maxReserve;
}

void WeaponState::update() {
    // Done before the in-hand test below, so a flash still goes out when the weapon is no longer
    // the current one.
    if (GameObject* flash = muzzleFlashObj; flash && !muzzleFlashing() && flash->activeSelf())
        flash->setActive(false);

    WeaponRack* r = rack;
    if (!r || r->currentWeaponState != this) return;
    InputMapper* in = r->inputMapper;
    if (!in) return;
    const bool held = in->fireHeld;
    if (!held && fireWasHeld_) releaseTimer = time().time;
    // Automatic fire follows the held button, with Fire's interval setting the rate. Other weapons
    // need a new press; firePressed is taken as well, so a tap that fireHeld does not show still
    // counts.
    const bool pulled = automatic ? held : (held && !fireWasHeld_) || in->firePressed;
    // Stored after both comparisons above, which need the previous frame's value.
    fireWasHeld_ = held;
    if (pulled) Fire();
    if (in->reloadPressed) Reload();
}

}  // namespace tq
