/*
 * Works out each frame what every living animal notices of the player and turns it into a flight,
 * a scent run or a change of its meter. update() reads the player's place and shots once, starts
 * the flights that alarms have asked for, then passes each animal to sense(). Prey that notices
 * him goes through flee(), which orders the run and has warnHerd() mark its neighbours for
 * update() to set running. A fleeing animal ignores its senses until settle() ends the flight; a
 * predator is sent to where the player stood.
 */
#include "ai/hunt_senses.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ai/wind.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/physics_world.h"

namespace tq {

namespace {

// What blocks an animal's view of the player.
const LayerMask kSightBlockers = layerMask({kit::kWorldLayer, kit::kPropLayer, kit::kTerrainLayer});
// Alertness at which the meter says alarmed.
constexpr float kAlarmed = 0.6f;
// What an animal must make out through cover: his head and shoulders, this
// far below his eye.
constexpr float kShowsBelowEye = 0.25f;

// Drops height, so that slopes affect neither directions nor arrival distances.
Vec3 flat(Vec3 v) {
    v.y = 0.f;
    return v;
}

}  // namespace

// --- senses ------------------------------------------------------------------

void HuntSenses::add(HuntProfile& profile) {
    // A profile can arrive twice, from its own onCreate() and from onStart(); a second entry would
    // be sensed twice a frame.
    for (const Ref<HuntProfile>& p : animals_)
        if (p.get() == &profile) return;
    animals_.push_back(&profile);
}

void HuntSenses::onStart() {
    findLinks();
    if (!cover) cover = engine().findObjectOfType<BushCover>();
    for (HuntProfile* p : engine().findObjectsOfType<HuntProfile>()) add(*p);
    // Room for a full level: adding more later allocates, frames do not.
    animals_.reserve(std::max<std::size_t>(animals_.size() * 2, 64));
}

// update() calls this again while a link is missing, so a player created after the start is still
// picked up. Links already set are kept.
void HuntSenses::findLinks() {
    if (!player) player = engine().findObjectOfType<PlayerMotor>();
    if (!rack) rack = engine().findObjectOfType<WeaponRack>();
    if (!wind) wind = Wind::find(engine());
}

bool HuntSenses::isPatrolling(const HuntProfile& animal) {
    const NpcAgent* npc = animal.npc;
    return npc && npc->waypointRoute && !npc->standWatch && !animal.settled;
}

float HuntSenses::stanceFactor(const NpcAgent& npc) const {
    const PlayerMotor* body = player;
    if (!body) return 1.f;
    // With sneakRangeMod 0.4, a prone and still player gets 0.4 * 0.75 * 0.85 = 0.255 of the
    // range.
    float k = body->isProne      ? npc.sneakRangeMod * 0.75f
              : body->isCrouched ? npc.sneakRangeMod
                                 : 1.f;
    if (!body->moving) k *= 0.85f;
    return k;
}

float HuntSenses::coverFactorFrom(const Vec3& eye) const {
    const BushCover* bushes = cover;
    const PlayerMotor* body = player;
    if (!bushes || !body || bushes->bushes() == 0) return 1.f;
    const Vec3 shows = body->eyePosition() - Vec3(0.f, kShowsBelowEye, 0.f);
    const int passed = bushes->bushesBetween(eye, shows);
    if (passed == 0) return 1.f;
    // One bush gives 0.5 and two 0.25; three would give 0.125, but the floor holds it at 0.25.
    return std::max(coverFloor, std::pow(coverFactor, static_cast<float>(passed)));
}

bool HuntSenses::shotThisFrame() {
    const WeaponRack* r = rack;
    const WeaponState* w = r ? r->currentWeaponState.get() : nullptr;
    if (!w) return false;
    // Counters are compared only for the same weapon, since another weapon's count differs without
    // a shot. The call stores the new count, so it must run just once a frame: a second call would
    // report nothing.
    const bool fired = w == lastWeapon_ && w->shotsFired != lastShots_;
    lastWeapon_ = w;
    lastShots_ = w->shotsFired;
    return fired && !w->isSilent;
}

Vec3 HuntSenses::flightPoint(const HuntProfile& animal, const Vec3& at, const Vec3& from) const {
    Vec3 away = flat(at - from);
    // An animal standing on the threat has no direction away; normalizing a zero vector would give
    // NaN, so its facing is used, then a fixed axis.
    if (glm::length(away) < 1e-3f) away = flat(animal.transform().forward());
    if (glm::length(away) < 1e-3f) away = Vec3(0.f, 0.f, 1.f);
    away = glm::normalize(away);
    const float distance = animal.craft().fleeDistance;
    const NavWorld* nav = engine().service<NavWorld>();
    const bool meshed = nav && nav->hasMesh();
    // Straight away first, then veering off either side, then shorter.
    static constexpr float kVeers[] = {0.f, 35.f, -35.f, 70.f, -70.f};
    for (float scale : {1.f, 0.5f}) {
        for (float veer : kVeers) {
            const float a = glm::radians(veer);
            // Turns `away` about the vertical: a veer of 90 degrees would take (0, 0, 1) to (1, 0,
            // 0).
            const Vec3 dir(away.x * std::cos(a) + away.z * std::sin(a), 0.f,
                           -away.x * std::sin(a) + away.z * std::cos(a));
            const Vec3 wanted = at + dir * distance * scale;
            if (!meshed) return wanted;
            Vec3 onMesh;
            // A mesh point no farther from the threat than the animal is now would lead it nowhere
            // or back, so the next veer is tried.
            if (nav->samplePosition(wanted, 6.f, onMesh) &&
                glm::length(flat(onMesh - from)) > glm::length(flat(at - from)))
                return onMesh;
        }
    }
    // All ten tries failed: the point straight away is returned even though it may lie off the
    // mesh.
    return at + away * distance;
}

bool HuntSenses::flee(HuntProfile& animal, const Vec3& from, const char* why) {
    NpcAgent* npc = animal.npc;
    // A refusal changes nothing and returns false, and sense() then carries on to the meter.
    if (!npc || !animal.alive() || animal.role() != AnimalRole::Prey || !actOnSenses) return false;
    const Vec3 at = animal.position();
    animal.threat = from;
    animal.fleeTarget = flightPoint(animal, at, from);
    animal.fledAt = time().time;
    // warnHerd() passes over animals in this state, so a herd-mate cannot alarm this one back
    // while it runs.
    animal.awareness = Awareness::Fleeing;
    animal.alertness = 1.f;
    animal.alarmPending = false;
    animal.settled = true;  // the ordered run ends in watch at its end point
    npc->GoToPosition(animal.fleeTarget, true);
    if (audio::AudioSource* voice = npc->vocalFx; voice && animal.alarmCall)
        voice->playOneShot(animal.alarmCall);
    ++flights_;
    log().info("hunt: " + animal.gameObject().name() + " bolts (" + why + ")");
    warnHerd(animal);
    return true;
}

void HuntSenses::warnHerd(const HuntProfile& caller) {
    const float radius = caller.craft().alarmRadius;
    if (radius <= 0.f) return;
    const Vec3 at = caller.position();
    for (const Ref<HuntProfile>& ref : animals_) {
        HuntProfile* other = ref;
        if (!other || other == &caller || !other->alive()) continue;
        if (other->role() != AnimalRole::Prey || other->awareness == Awareness::Fleeing) continue;
        if (glm::length(other->position() - at) > radius) continue;
        // Only marked here: calling flee() would recurse through the whole herd.
        other->alarmPending = true;
        // The caller's threat is handed on, so the herd runs from the hunter and not from the
        // animal that called.
        other->threat = caller.threat;
    }
}

bool HuntSenses::seesPlayer(const HuntProfile& animal, const Vec3& playerEye) const {
    const NpcAgent* npc = animal.npc;
    const Vec3 eye = npc ? npc->eyePoint() : animal.position();
    // Wide-set eyes: everything but straight behind.
    const Vec3 to = flat(playerEye - eye);
    // A dot below -0.5 means more than 120 degrees off the facing, a blind wedge of 60 degrees
    // either side of straight behind. A player directly overhead has no ground direction and skips
    // the test.
    if (glm::length(to) > 1e-3f &&
        glm::dot(glm::normalize(to), flat(animal.transform().forward())) < -0.5f)
        return false;
    const PhysicsWorld* world = engine().service<PhysicsWorld>();
    if (!world) return true;
    return !world->linecast(eye, playerEye, kSightBlockers, TriggerHits::Ignore);
}

void HuntSenses::update() {
    const float dt = time().deltaTime;
    if (!(dt > 0.f)) return;  // paused: nothing is noticed
    if (!player || !rack || !wind) findLinks();
    const PlayerMotor* body = player;
    if (!body) return;
    const Vec3 playerPos = body->transform().position();
    const Vec3 playerEye = body->eyePosition();
    const bool shot = shotThisFrame();
    if (shot) ++shotsHeard_;
    const double now = time().time;
    ++frame_;
    played_ += dt;
    // Alarms raised last pass reach the herd now: a flush ripples outward.
    for (std::size_t i = 0; i < animals_.size(); ++i) {
        HuntProfile* a = animals_[i];
        if (a && a->alarmPending) flee(*a, a->threat, "a herd-mate's alarm");
    }
    for (std::size_t i = 0; i < animals_.size(); ++i)
        if (HuntProfile* a = animals_[i]; a && a->alive())
            sense(*a, i, playerPos, playerEye, shot, dt, now);
    // Gone animals leave the list (no allocation: erase in place).
    if (frame_ % 64 == 0)
        animals_.erase(std::remove_if(animals_.begin(), animals_.end(),
                                      [](const Ref<HuntProfile>& p) { return !p; }),
                       animals_.end());
}

void HuntSenses::sense(HuntProfile& a, std::size_t index, const Vec3& playerPos,
                       const Vec3& playerEye, bool shot, float dt, double now) {
    // update() passes in only animals that are alive(), which guarantees an agent.
    NpcAgent& npc = *a.npc;
    const SpeciesCraft& c = a.craft();
    const Vec3 at = a.position();
    const float d = glm::length(at - playerPos);
    const float stance = stanceFactor(npc);
    const bool prey = a.role() == AnimalRole::Prey;

    // 1. Scent: downwind within range, the range shrinking as he keeps low.
    const Wind* w = wind;
    const float downwind = w ? w->downwindOf(playerPos, at) : 0.f;
    // A scent range of 60 at wind strength 0.5 and stance 0.5 reaches 15 m; without wind it is 0.
    const float scentRange = c.scentRange * (w ? w->strength() : 0.f) * stance;
    const bool quiet = played_ < quietStart;
    const bool smells = !quiet && downwind > 0.f && d <= scentRange;

    // 2. Sight within the notice range, a ray now and then; bushes on the
    // way shorten the range (only worth a look when he is within reach of
    // it in the open).
    float notice = c.noticeRange * stance;
    // The range is tested again after this. With a notice range of 40, an animal at 50 m is inside
    // the 72 m band, but one bush halves the range to 20 and the band to 36, so no ray is cast.
    if (d <= notice * curiousBand) notice *= coverFactorFrom(npc.eyePoint());
    if (d <= notice * curiousBand) {
        // Between rays the last answer stands. Index 0 waits 0.25 s, index 6 waits 0.25 * 1.6 =
        // 0.4 s.
        if (now >= a.nextSightAt) {
            a.seesPlayer = seesPlayer(a, playerEye);
            // Staggered by index so a herd does not cast on one frame.
            a.nextSightAt = now + sightInterval * (1.0 + 0.1 * static_cast<double>(index % 7));
        }
    } else {
        // Cleared so that an animal coming back into the band does not act on an old sighting.
        a.seesPlayer = false;
    }
    // The ray also answers in the wider curious band; only within the notice range does it count
    // as seen.
    const bool sees = !quiet && a.seesPlayer && d <= notice;
    const bool heard = shot && d <= c.hearingRange;

    // 3. What it does about it.
    if (prey) {
        if (a.awareness == Awareness::Fleeing) {
            settle(a, now);
            return;
        }
        if ((heard || sees || smells) && flee(a, playerPos,
                                              heard  ? "heard a shot"
                                              : sees ? "saw the hunter"
                                                     : "smelt the hunter"))
            return;
    } else {
        const GameObject* me = player ? &player->gameObject() : nullptr;
        // The agent is already after the player, and a scent order here would interfere with its
        // own pursuit.
        if (npc.target && me && npc.target.get() == me) {
            a.awareness = Awareness::Hunting;
            a.alertness = 1.f;
            return;
        }
        // The order goes to where the player stands now and is not updated: scent taken at 100 s
        // allows the next order at 106 s.
        if (smells && actOnSenses && now >= a.smeltAt + scentFollowInterval) {
            a.smeltAt = now;
            a.threat = playerPos;
            npc.GoToPosition(playerPos, true);
        }
        // The meter keeps showing the hunt for that interval even if the scent is lost.
        if (now < a.smeltAt + scentFollowInterval) {
            a.awareness = Awareness::Hunting;
            a.alertness = 1.f;
            return;
        }
    }

    // 4. Half-noticed: near the edge of sight or of the scent it grows
    // curious, the faster the nearer he is and when he moves.
    float closeness = 0.f;
    // Falls from 1 at the notice range to 0 at the band's edge: with a range of 20, 28 m gives 1 -
    // 8 / 16 = 0.5. The 1e-3 avoids dividing by zero when the band has no width.
    if (!quiet && a.seesPlayer && d <= notice * curiousBand)
        closeness = 1.f - (d - notice) / std::max(notice * (curiousBand - 1.f), 1e-3f);
    if (!quiet && downwind > 0.f && d <= scentRange * curiousBand)
        closeness = std::max(
            closeness, 1.f - (d - scentRange) / std::max(scentRange * (curiousBand - 1.f), 1e-3f));
    if (closeness > 0.f) {
        const bool moving = player && player->moving;
        // Closeness 0.5 raises alertness by 0.35 * 0.5 + 0.05 = 0.225 a second, or 0.0675 while he
        // keeps still. The 0.05 keeps it growing at the outer edge.
        const float rise =
            (riseRate * std::min(closeness, 1.f) + 0.05f) * (moving ? 1.f : stillRise);
        a.alertness = std::min(1.f, a.alertness + rise * dt);
    } else {
        a.alertness = std::max(0.f, a.alertness - fallRate * dt);
    }
    if (prey && a.alertness >= 1.f && flee(a, playerPos, "too wary to stay")) return;
    // Rebuilt from the number each frame, so a predator that stops hunting at 1 shows alarmed for
    // about 5 s while it falls to 0.6.
    a.awareness = a.alertness <= 0.f       ? Awareness::Calm
                  : a.alertness < kAlarmed ? Awareness::Curious
                                           : Awareness::Alarmed;
}

void HuntSenses::settle(HuntProfile& a, double now) {
    // Arrival is loose, at least 3 m, because the agent may stop short of its point; a
    // pickNextDestDist of 4 gives 6 m.
    const float arrived = std::max(3.f, a.npc ? a.npc->pickNextDestDist * 1.5f : 3.f);
    if (glm::length(flat(a.position() - a.fleeTarget)) > arrived && now < a.fledAt + flightTimeout)
        return;
    a.awareness = Awareness::Alarmed;
    // Above kAlarmed, so the next sense() does not drop the state at once; unprovoked, it falls
    // below 0.6 after about 1.9 s. The agent's run order is left as it is.
    a.alertness = 0.75f;
}

}  // namespace tq
