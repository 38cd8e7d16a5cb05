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
#include "platform/kit/player_motor.h"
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

bool isAlive(const NpcAgent* a) {
    if (!a || !a->gameObject().activeInHierarchy()) return false;
    const DamageReceiver* d = a->DamageReceiverComponent.get();
    return !d || !d->dead;
}

// The middle of the animal's body, where a shot is meant to land.
Vec3 bodyCentre(const NpcAgent& a) {
    const Transform& t = a.transform();
    if (const auto* box = a.gameObject().getComponent<BoxCollider>())
        return t.position() + t.rotation() * box->center();
    return t.position() + Vec3(0.f, 0.5f, 0.f);
}

bool belongsTo(const Transform* hit, const Transform& root) {
    for (const Transform* t = hit; t; t = t->parent())
        if (t == &root) return true;
    return false;
}

// What the body bumps into that the path may not know of.
constexpr LayerMask kBodyMask = layerMask({kit::kWorldLayer, kit::kNpcLayer, kit::kPropLayer});
constexpr float kProbeRadius = 0.35f;  // about the body's own
constexpr float kProbeAhead = 1.4f;    // metres looked ahead for something in the way
constexpr float kDetourSeconds = 0.6f;
constexpr float kReplanSeconds = 1.f;

Vec2 flat(const Vec3& v) { return Vec2(v.x, v.z); }

Vec2 rotated(const Vec2& v, float degrees) {
    const float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
    return Vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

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
    if (on_ && !on) releaseAll();
    on_ = on;
}

float Autoplay::effectiveRange(const WeaponState& weapon) const {
    return std::min(weapon.range, 120.f) * effectiveFraction;
}

void Autoplay::forgetWay() {
    path_ = {};
    corner_ = 0;
    detourLeft_ = 0.f;
    waypointLeft_ = 0.f;
    legsLeft_ = 0;
    stalled_ = 0.f;
}

Vec2 Autoplay::steer(const Vec3& feet, const Vec3& goal, float dt) {
    const Vec2 here = flat(feet);
    if (glm::length(flat(goal) - here) < cornerReached) {
        stalled_ = 0.f;
        return Vec2(0.f);
    }
    NavWorld& nav = NavWorld::of(engine());
    // 1. Plan again now and then, when the goal has moved, or when the way ran out.
    sincePlan_ += dt;
    if (path_.corners.empty() || corner_ >= path_.corners.size() || sincePlan_ > kReplanSeconds ||
        glm::length(flat(goal - plannedGoal_)) > 2.f) {
        path_ = nav.calculatePath(feet, goal);
        corner_ = 1;  // the first corner is where it stands
        plannedGoal_ = goal;
        sincePlan_ = 0.f;
    }
    // 2. Head for the next corner not yet reached or passed, each in turn:
    // a corner skipped is a wall's end cut.
    Vec2 next = flat(goal);
    if (path_.status != NavPath::Status::Invalid && path_.corners.size() >= 2) {
        while (corner_ < path_.corners.size()) {
            const Vec2 c = flat(path_.corners[corner_]);
            const Vec2 from = flat(path_.corners[corner_ - 1]);
            const Vec2 seg = c - from;
            const float len2 = glm::dot(seg, seg);
            const bool passed = len2 > 1e-4f && glm::dot(here - from, seg) >= len2;
            if (glm::length(c - here) > cornerReached && !passed) break;
            ++corner_;
        }
        if (corner_ < path_.corners.size()) next = flat(path_.corners[corner_]);
    }
    const PhysicsWorld& physics = PhysicsWorld::of(engine());
    const Vec3 probe = feet + Vec3(0.f, 0.6f, 0.f);
    auto clearFrom = [&](const Vec3& from, const Vec2& d, float reach) {
        RaycastHit hit;
        return !physics.sphereCast(from, kProbeRadius, Vec3(d.x, 0.f, d.y), hit, reach, kBodyMask);
    };
    auto clear = [&](const Vec2& d, float reach) { return clearFrom(probe, d, reach); };

    // 3. A way round found when it was held in place comes first.
    if (waypointLeft_ > 0.f) {
        waypointLeft_ -= dt;
        if (glm::length(waypoint_ - here) < cornerReached) waypointLeft_ = 0.f;
        else next = waypoint_;
        if (waypointLeft_ <= 0.f) {
            const int legs = legsLeft_;
            forgetWay();
            legsLeft_ = legs;
        }
    }
    Vec2 dir = next - here;
    if (glm::length(dir) < 1e-3f) return Vec2(0.f);
    dir = glm::normalize(dir);

    // 4. Something in the way the path does not know of (a carcass, a live
    // animal, a prop): step round it, on the side that is clear, keeping
    // that side while it goes round.
    if (detourLeft_ > 0.f) {
        detourLeft_ -= dt;
        if (clear(detourDir_, 0.8f)) dir = detourDir_;
        else detourLeft_ = 0.f;
    }
    if (detourLeft_ <= 0.f && !clear(dir, kProbeAhead)) {
        bool found = false;
        for (float turn : {35.f, 70.f, 105.f, 140.f}) {
            for (float s : {side_, -side_}) {
                const Vec2 d = rotated(dir, s * turn);
                if (clear(d, kProbeAhead)) {
                    detourDir_ = d;
                    side_ = s;
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
        if (found) {
            detourLeft_ = kDetourSeconds;
            dir = detourDir_;
        }
    }

    // 5. Progress is ground gained toward what it heads for (which may run
    // away from it); stepping to and fro in a corner is none.
    const Vec2 toward = next - progressFrom_;
    if (glm::length(next - headFor_) > 1.f) {
        headFor_ = next;
        progressFrom_ = here;
        stalled_ = 0.f;
    } else if (glm::length(toward) < 1e-3f ||
               glm::dot(here - progressFrom_, glm::normalize(toward)) > 0.5f) {
        progressFrom_ = here;
        stalled_ = 0.f;
    } else {
        stalled_ += dt;
        longestStall = std::max(longestStall, stalled_);
    }
    // 6. Held in place: find a point on the mesh in clear reach from which
    // the way on is clear, nearest first, and go there; with none, back away
    // to the other side. Then plan again.
    const bool leg = waypointLeft_ <= 0.f && legsLeft_ > 0;  // a way round went only part way
    if (stalled_ > stuckSeconds || leg) {
        if (!leg) ++recoveries, legsLeft_ = 3;
        --legsLeft_;
        const Vec2 goalOn = flat(goal);
        const Vec2 on = glm::normalize(next - here);
        float best = -1.f;
        bool through = false;
        Vec2 pick(0.f);
        for (float r : {3.f, 6.f, 10.f}) {
            for (float turn : {30.f, 60.f, 90.f, 120.f, 150.f, 180.f}) {
                for (float s : {side_, -side_}) {
                    const Vec2 d = rotated(on, s * turn);
                    Vec3 at;
                    if (!clear(d, r) || !nav.samplePosition(feet + Vec3(d.x, 0.f, d.y) * r, 1.5f, at))
                        continue;
                    const Vec2 onward = (leg ? goalOn : next) - flat(at);
                    const float reach = std::min(glm::length(onward), 30.f);
                    RaycastHit hit;
                    const bool open =
                        reach < 0.5f || !physics.sphereCast(at + Vec3(0.f, 0.6f, 0.f), kProbeRadius,
                                                            Vec3(onward.x, 0.f, onward.y) / glm::length(onward),
                                                            hit, reach, kBodyMask);
                    const float free = open ? reach : hit.distance;
                    if (open) {
                        pick = flat(at), side_ = s, through = true;
                        break;
                    }
                    if (free > best) best = free, pick = flat(at);
                }
                if (through) break;
            }
            if (through) break;
        }
        const int legs = through ? 0 : legsLeft_;
        forgetWay();
        if (through || best >= 0.f) {
            waypoint_ = pick;
            waypointLeft_ = 6.f;
            legsLeft_ = legs;
            dir = glm::normalize(waypoint_ - here);
        } else {
            side_ = -side_;
            detourDir_ = rotated(on, side_ * 120.f);
            detourLeft_ = 1.f;
            dir = detourDir_;
        }
        headFor_ = waypointLeft_ > 0.f ? waypoint_ : here + detourDir_ * 4.f;
        progressFrom_ = here;
    }
    return dir;
}

void Autoplay::walk(const Vec2& dir, const Transform& body) {
    const Vec3 right = body.rotation() * Vec3(1.f, 0.f, 0.f);
    const Vec3 ahead = body.rotation() * Vec3(0.f, 0.f, 1.f);
    const Vec3 d(dir.x, 0.f, dir.y);
    input().setAxis(axes::kHorizontal, glm::dot(d, right), kSource);
    input().setAxis(axes::kVertical, glm::dot(d, ahead), kSource);
}

void Autoplay::releaseAll() {
    Input& in = input();
    in.setAxis(axes::kHorizontal, 0.f, kSource);
    in.setAxis(axes::kVertical, 0.f, kSource);
    for (const char* b : {"Fire", "Aim", "Reload", "Sprint"}) in.release(b);
    fireDown_ = reloadDown_ = aiming_ = sprintDown_ = false;
    settled_ = 0.f;
}

void Autoplay::lookToward(const Vec3& eye, const Vec3& point, float dt, float& yawError,
                          float& pitchError) {
    auto* look = engine().findObjectOfType<LookController>();
    if (!look) return;
    const Vec3 d = point - eye;
    const float wantYaw = glm::degrees(std::atan2(d.x, d.z));
    const float wantPitch = glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z)));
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
        in.setAxis(axes::kHorizontal, 0.f, kSource);
        in.setAxis(axes::kVertical, 0.f, kSource);
        if (sprintDown_) in.release("Sprint"), sprintDown_ = false;
        forgetWay();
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
    const float reach = weapon ? std::min(weapon->range, 120.f) : 60.f;
    const float shootWithin = weapon ? effectiveRange(*weapon) : reach;
    const Transform& body = player->transform();
    Vec2 move(0.f);
    bool walking = false;
    bool sprint = false;
    const auto* motor = engine().findObjectOfType<PlayerMotor>();

    // A walk it was sent on: nothing else.
    if (walkGoal) {
        if (aiming_) in.release("Aim"), aiming_ = false;
        move = steer(feet, *walkGoal, dt);
        walking = true;
        if (glm::length(move) > 0.f) {
            float yawErr = 0.f, pitchErr = 0.f;
            lookToward(eye, eye + Vec3(move.x, 0.f, move.y), dt, yawErr, pitchErr);
        }
        walk(move, body);
        return;
    }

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
        if (d < knownAt) known = a, knownAt = d;
        const auto* ai = dynamic_cast<const AI*>(a);
        const bool coming = ai && ai->target.get() == &player->gameObject() && ai->factionNum != 1;
        if (d > reach && !coming) continue;
        RaycastHit hit;
        const Vec3 dir = (c - eye) / std::max(d, 1e-3f);
        const bool clear = !physics.raycast(eye, dir, hit, d + 0.5f, kSightMask) ||
                           belongsTo(hit.transform(), a->transform());
        if (!clear) continue;
        if (coming && d < chargeAt) charging = a, chargeAt = d;
        if (d < seenAt) seen = a, seenAt = d;
    }
    NpcAgent* aimAt = charging ? charging : seen;
    if (aimAt != target_.get()) settled_ = 0.f;
    target_ = aimAt;

    // 5. Reload an empty magazine.
    if (weapon && weapon->bulletsLeft == 0 && weapon->ammo > 0 && !weapon->reloading) {
        in.press("Reload");
        reloadDown_ = true;
    }

    if (aimAt) {
        // 6. Aim, and fire once the sights have settled on it within the
        // weapon's effective range (zoomed, past arm's length).
        const float d = aimAt == charging ? chargeAt : seenAt;
        float yawErr = 180.f, pitchErr = 90.f;
        lookToward(eye, bodyCentre(*aimAt), dt, yawErr, pitchErr);
        const bool inRange = d <= shootWithin;
        const bool wantAim = inRange && d > 10.f && std::abs(yawErr) < 20.f;
        if (wantAim != aiming_) {
            wantAim ? in.press("Aim") : in.release("Aim");
            aiming_ = wantAim;
        }
        // It shoots standing: walking, the view bobs and the rounds go wide.
        const float speed = motor ? glm::length(Vec2(motor->velocity.x, motor->velocity.z)) : 0.f;
        const float tolerance = std::max(0.5f, glm::degrees(std::atan2(0.22f, d)));
        // The view as the shot leaves it: the look's angles and the recoil's
        // kick of the camera both.
        const Vec3 want = glm::normalize(bodyCentre(*aimAt) - eye);
        const float off = glm::degrees(
            std::acos(std::clamp(glm::dot(cam->transform().forward(), want), -1.f, 1.f)));
        if (inRange && speed < 0.5f && std::abs(yawErr) < tolerance && std::abs(pitchErr) < tolerance &&
            off < tolerance)
            settled_ += dt;
        else settled_ = 0.f;
        const bool sightsUp = d <= 10.f || player->zoomed;
        if (settled_ >= aimSeconds && sightsUp && weapon && weapon->ready() &&
            weapon->bulletsLeft > 0) {
            in.press("Fire");
            fireDown_ = true;
            ++shotsFired;
            settled_ = 0.f;
        }
        // 7. Back off from a charge; stalk game beyond a sure shot, the
        // sights kept on it, running after game that gets away.
        if (aimAt == charging && chargeAt < backOffRange) {
            const Vec2 away = flat(feet - aimAt->transform().position());
            if (glm::length(away) > 1e-3f) move = glm::normalize(away);
        } else if (aimAt != charging && !inRange) {
            move = steer(feet, aimAt->transform().position(), dt);
            walking = true;
            sprint = d > shootWithin + 5.f;
        }
    } else {
        if (aiming_) in.release("Aim"), aiming_ = false;
        // 8. Nothing in sight: walk the way to the nearest animal it knows
        // of, looking where it goes.
        if (known) {
            move = steer(feet, known->transform().position(), dt);
            walking = true;
            sprint = knownAt > shootWithin + 5.f;
            if (glm::length(move) > 0.f) {
                float yawErr = 0.f, pitchErr = 0.f;
                lookToward(eye, eye + Vec3(move.x, 0.f, move.y), dt, yawErr, pitchErr);
            }
        }
    }
    if (!walking) {
        stalled_ = 0.f;
        headFor_ = Vec2(std::numeric_limits<float>::max());
    }
    if (sprint != sprintDown_) {
        sprint ? in.press("Sprint") : in.release("Sprint");
        sprintDown_ = sprint;
    }
    walk(move, body);
}

}  // namespace tq::content
