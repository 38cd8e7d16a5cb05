/*
 * Plays the hunt unattended by feeding the input system the look, walk and button input a player
 * would give. Each lateUpdate first lets go of last frame's presses, then leaves early for an
 * advert, a missing player or a stopped clock, or the objective panel; only past those does it
 * choose an animal, turn, shoot or walk. The chosen target and its settled time carry over between
 * frames, and flags remember which buttons are held so that they can be released.
 */
#include "content/autoplay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/ai.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/naming.h"
#include "progress/mission/mission_flow.h"

namespace tq::content {

namespace {
constexpr const char* kSource = "autoplay";
// What stops a bullet or a look: ground, rocks and trees, props, animals.
constexpr LayerMask kSightMask =
    layerMask({kit::kWorldLayer, kit::kNpcLayer, kit::kPropLayer, kit::kTerrainLayer});

// A null or inactive animal counts as dead; one without a damage receiver counts as alive.
bool isAlive(const NpcAgent* a) {
    if (!a || !a->gameObject().activeInHierarchy()) return false;
    const DamageReceiver* d = a->DamageReceiverComponent.get();
    return !d || !d->dead;
}

// The middle of the animal's body, where a shot is meant to land.
Vec3 bodyCentre(const NpcAgent& a) {
    const Transform& t = a.transform();
    // The box centre is in the animal's own axes, so it is rotated before being added to the
    // position.
    if (const auto* box = a.gameObject().getComponent<BoxCollider>())
        return t.position() + t.rotation() * box->center();
    return t.position() + Vec3(0.f, 0.5f, 0.f);
}

// Climbs the parents, so a hit on a child's collider counts as the animal; a null hit gives false.
bool belongsTo(const Transform* hit, const Transform& root) {
    for (const Transform* t = hit; t; t = t->parent())
        if (t == &root) return true;
    return false;
}

// Brings an angle into -180 up to but not including 180, so turns go the short way: 270 gives -90,
// -190 gives 170. fmod keeps the sign of its input, hence the correction for negatives.
float wrap180(float a) {
    a = std::fmod(a + 180.f, 360.f);
    if (a < 0.f) a += 360.f;
    return a - 180.f;
}
}  // namespace

Autoplay& Autoplay::of(Engine& engine) {
    if (auto* bot = engine.findObjectOfType<Autoplay>(true)) return *bot;
    GameObject& o = engine.createObject("Autoplay");
    engine.dontDestroyOnLoad(o);
    return o.addComponent<Autoplay>();
}

void Autoplay::setOn(bool on) {
    // Only the change from on to off releases input, so switching off twice leaves a person's own
    // keys alone.
    if (on_ && !on) releaseAll();
    on_ = on;
}

void Autoplay::releaseAll() {
    Input& in = input();
    in.setAxis(axes::kHorizontal, 0.f, kSource);
    in.setAxis(axes::kVertical, 0.f, kSource);
    for (const char* b : {"Fire", "Aim", "Reload"}) in.release(b);
    fireDown_ = reloadDown_ = aiming_ = false;
    settled_ = 0.f;
}

// Turns by at most turnRate * dt degrees and reports the errors as they stood before the turn.
// Without a look controller the errors keep the caller's starting values. Dividing by k cancels
// the sensitivity: at turnRate 180, dt 0.02 and k 2, an error of 10 degrees is cut to 3.6 and sent
// as 1.8.
void Autoplay::lookToward(const Vec3& eye, const Vec3& point, float dt, float& yawError,
                          float& pitchError) {
    auto* look = engine().findObjectOfType<LookController>();
    if (!look) return;
    const Vec3 d = point - eye;
    const float wantYaw = glm::degrees(std::atan2(d.x, d.z));
    const float wantPitch = glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z)));
    // Recoil is part of where the view points, so it is counted and the aim pulls back against it.
    yawError = wrap180(wantYaw - (look->yaw + look->recoilYaw));
    pitchError = wantPitch - (look->pitch + look->recoilPitch);
    const float k = look->sensitivity * look->sensitivityScale;
    if (k <= 0.f) return;
    const float most = turnRate * dt;
    input().addAxisDelta(axes::kMouseX, std::clamp(yawError, -most, most) / k);
    input().addAxisDelta(axes::kMouseY, std::clamp(pitchError, -most, most) / k);
}

void Autoplay::lateUpdate() {
    if (!on_) return;
    // The releases come before any early return, so a press cannot stay down through an advert or
    // a pause.
    Input& in = input();
    // 1. Presses last one frame: what went down last frame comes up now.
    if (fireDown_) in.release("Fire"), fireDown_ = false;
    if (reloadDown_) in.release("Reload"), reloadDown_ = false;

    // 2. An advert over the game holds every key: close it, as a player does.
    if (in.blocked()) {
        for (const char* close : {"CloseAd", "SkipVideo", "CloseVideo"})
            if (ui::Button* b = ui::findButtonToClick(engine(), close).button) {
                b->click();
                break;
            }
        return;
    }
    auto* flow = engine().findObjectOfType<MissionFlow>();
    auto* player = engine().findObjectOfType<PlayerVitals>();
    const float dt = time().deltaTime;
    if (!flow || !player || dt <= 0.f) {
        if (aiming_) in.release("Aim"), aiming_ = false;
        in.setAxis(axes::kVertical, 0.f, kSource);
        return;
    }
    // 3. The objective is read for a moment, then acknowledged.
    if (flow->ObjectivePanel && flow->ObjectivePanel->activeSelf()) {
        if (time().timeSinceLevelLoad > 1.5) flow->GotIT();
        return;
    }
    render::Camera* cam = render::Camera::main(engine());
    auto* roster = engine().findObjectOfType<NpcRoster>();
    if (!cam || !roster) return;
    const Vec3 eye = cam->transform().position();
    const Vec3 feet = player->transform().position();
    WeaponState* weapon = nullptr;
    if (auto* rack = engine().findObjectOfType<WeaponRack>()) weapon = rack->currentWeaponState.get();
    // A weapon with range 300 is held to 120, one with range 40 keeps 40.
    const float reach = weapon ? std::min(weapon->range, 120.f) : 60.f;

    // 4. What it sees: the nearest live animal in clear view within the
    // weapon's reach; a predator coming for it first.
    const PhysicsWorld& physics = PhysicsWorld::of(engine());
    NpcAgent* seen = nullptr;
    NpcAgent* known = nullptr;
    NpcAgent* charging = nullptr;
    float seenAt = std::numeric_limits<float>::max(), knownAt = seenAt, chargeAt = seenAt;
    for (const auto& ref : roster->npcs) {
        NpcAgent* a = ref.get();
        if (!isAlive(a)) continue;
        const Vec3 c = bodyCentre(*a);
        const float d = glm::length(c - eye);
        // Recorded before the reach and sight tests, so there is somewhere to walk when nothing is
        // visible.
        if (d < knownAt) known = a, knownAt = d;
        const auto* ai = dynamic_cast<const AI*>(a);
        const bool coming = ai && ai->target.get() == &player->gameObject() && ai->factionNum != 1;
        // An animal hunting the player is considered even beyond the weapon's reach, but must
        // still be in clear view.
        if (d > reach && !coming) continue;
        RaycastHit hit;
        const Vec3 dir = (c - eye) / std::max(d, 1e-3f);
        // The ray runs half a metre past the body's centre; a first hit on the animal itself means
        // nothing stands in between.
        const bool clear = !physics.raycast(eye, dir, hit, d + 0.5f, kSightMask) ||
                           belongsTo(hit.transform(), a->transform());
        if (!clear) continue;
        if (coming && d < chargeAt) charging = a, chargeAt = d;
        if (d < seenAt) seen = a, seenAt = d;
    }
    NpcAgent* aimAt = charging ? charging : seen;
    // Time settled on one animal must not count toward a shot at another.
    if (aimAt != target_.get()) settled_ = 0.f;
    target_ = aimAt;

    // 5. Reload an empty magazine.
    if (weapon && weapon->bulletsLeft == 0 && weapon->ammo > 0 && !weapon->reloading) {
        in.press("Reload");
        reloadDown_ = true;
    }

    // 1 walks forward, -1 backs away, 0 stands, as when a charging animal is still outside
    // backOffRange.
    float forward = 0.f;
    if (aimAt) {
        // 6. Aim and fire once the sights have settled on it.
        const float d = aimAt == charging ? chargeAt : seenAt;
        // Starting errors this large prevent aiming and firing if lookToward cannot measure them.
        float yawErr = 180.f, pitchErr = 90.f;
        lookToward(eye, bodyCentre(*aimAt), dt, yawErr, pitchErr);
        const bool wantAim = d > 10.f && std::abs(yawErr) < 20.f;
        if (wantAim != aiming_) {
            wantAim ? in.press("Aim") : in.release("Aim");
            aiming_ = wantAim;
        }
        // The angle 0.22 m spans at this distance, but at least half a degree: about 2.5 degrees
        // at 5 m, 1.3 at 10 m, and 0.5 from roughly 25 m on.
        const float tolerance = std::max(0.5f, glm::degrees(std::atan2(0.22f, d)));
        if (std::abs(yawErr) < tolerance && std::abs(pitchErr) < tolerance) settled_ += dt;
        else settled_ = 0.f;
        // Settled time keeps growing while the weapon is not ready, so the shot goes as soon as it
        // is. Firing resets it, which spaces shots by at least aimSeconds.
        if (settled_ >= aimSeconds && weapon && weapon->ready() && weapon->bulletsLeft > 0) {
            in.press("Fire");
            fireDown_ = true;
            ++shotsFired;
            settled_ = 0.f;
        }
        // 7. Back off from a charge; close in on game too far for a sure shot.
        if (aimAt == charging && chargeAt < backOffRange) forward = -1.f;
        else if (aimAt != charging && d > closeInRange) forward = 1.f;
    } else {
        if (aiming_) in.release("Aim"), aiming_ = false;
        // 8. Nothing in sight: walk the way to the nearest animal it knows of.
        if (known) {
            const NavPath path = NavWorld::of(engine()).calculatePath(feet, known->transform().position());
            Vec3 next = known->transform().position();
            // Skips corners within 1.5 m on the ground, which are as good as reached. If none is
            // farther, it heads straight for the animal.
            for (const Vec3& c : path.corners)
                if (glm::length(Vec2(c.x - feet.x, c.z - feet.z)) > 1.5f) {
                    next = c;
                    break;
                }
            float yawErr = 180.f, pitchErr = 0.f;
            // The point is put at eye height so the view levels out while walking.
            lookToward(eye, Vec3(next.x, eye.y, next.z), dt, yawErr, pitchErr);
            // Turns on the spot until roughly facing the way, since forward follows the view.
            if (std::abs(yawErr) < 35.f) forward = 1.f;
        }
    }
    in.setAxis(axes::kVertical, forward, kSource);
}

}  // namespace tq::content
