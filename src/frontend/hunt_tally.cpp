/*
 * Keeps the score of a hunt: shots, misses, kills and clean kills, then the stars. Each late
 * update finds absent references, counts a shot, tallies newly dead animals and finally tests for
 * the end. That order lets the last shot and the last kill enter the totals before finish reads
 * them. The tallied flag on each animal and finished_ make both steps happen once.
 */
#include "frontend/hunt_tally.h"

#include "ai/hunt_profile.h"
#include "ai/hunt_senses.h"
#include "ai/shot_placement.h"
#include "camera/kill_camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "progress/trophy_records.h"

namespace tq {

namespace {

progress::TrophyZone trophyZone(HitZone zone) {
    switch (zone) {
        case HitZone::Head:
            return progress::TrophyZone::Head;
        case HitZone::HeartLungs:
            return progress::TrophyZone::HeartLungs;
        case HitZone::Body:
            return progress::TrophyZone::Body;
        case HitZone::Legs:
            return progress::TrophyZone::Legs;
    }
    return progress::TrophyZone::Body;
}

}  // namespace

// Measured in unscaled time, so a change of time scale does not stretch or shorten the line's
// stay.
bool HuntTally::killLineShowing() const {
    return !killLine_.empty() && time().unscaledTime < killLineAt_ + killLineSeconds;
}

void HuntTally::lateUpdate() {
    if (!senses) senses = engine().findObjectOfType<HuntSenses>();
    if (!rack) rack = engine().findObjectOfType<WeaponRack>();
    if (!roster) roster = engine().findObjectOfType<NpcRoster>();
    countShot();
    if (HuntSenses* s = senses)
        for (const Ref<HuntProfile>& ref : s->animals())
            if (HuntProfile* a = ref; a && !a->tallied && !a->alive()) tallyKill(*a);
    // An empty roster is not enough: at least one kill must have been tallied.
    if (NpcRoster* r = roster; r && !finished_ && kills_ > 0 && r->count() == 0) finish();
}

void HuntTally::countShot() {
    const WeaponRack* r = rack;
    const WeaponState* w = r ? r->currentWeaponState.get() : nullptr;
    if (!w) return;
    // Counters compare only within one weapon. After a swap from a count of 5 to one of 9, this
    // frame merely stores 9 as the new baseline.
    const bool fired = w == lastWeapon_ && w->shotsFired != lastShots_;
    lastWeapon_ = w;
    lastShots_ = w->shotsFired;
    if (!fired || w->kind == WeaponState::Kind::Melee) return;
    ++shots_;
    // A shot that hit an animal stamped its profile this frame.
    bool hit = false;
    if (HuntSenses* s = senses)
        for (const Ref<HuntProfile>& ref : s->animals())
            if (const HuntProfile* a = ref; a && a->lastShotTime == time().time) hit = true;
    if (!hit) ++misses_;
}

void HuntTally::tallyKill(HuntProfile& a) {
    a.tallied = true;
    ++kills_;
    // Damage later than the last shot means something else finished the animal: a shot at 12.0
    // with last damage at 12.5 is not a kill by shot.
    const DamageReceiver* hp = a.hitPoints;
    // Clean: the killing hit was the player's round in a vital zone.
    const bool byShot = a.hitsTaken > 0 && hp && hp->lastHitTime <= a.lastShotTime;
    const bool clean = byShot && isVital(a.lastZone);
    if (clean) ++clean_;
    // A kill by other means is still recorded, with distance 0 and no zone, but gets no kill line
    // or replay.
    progress::recordKill(store(), a.craft().known ? a.species : std::string("unknown"), clean,
                         byShot ? a.lastShotDistance : 0.f,
                         byShot ? trophyZone(a.lastZone) : progress::TrophyZone::None, log());
    if (!byShot) return;
    killLine_ = tq::killLine(a);
    killLineAt_ = time().unscaledTime;
    log().info("kill: " + a.gameObject().name() + " " + killLine_ + (clean ? " (clean)" : ""));

    KillCamera* cam = killCamera;
    if (!cam || !clean || a.lastShotDistance <= replayBeyond) return;
    if (!progress::killCameraOn(store(), log())) return;
    const NpcRoster* r = roster;
    // With the roster already empty, this was the last animal and the replay takes its own length.
    const bool last = r && r->count() == 0;
    cam->Play(a.lastShotOrigin, a.lastShotPoint, &a.gameObject(),
              last ? lastKillReplay : cam->duration);
}

void HuntTally::finish() {
    finished_ = true;
    std::int32_t bits = progress::kStarWon;
    // Since finish needs a kill, this cannot pass as 0 of 0. Three kills with two clean and no
    // miss earn the won and no-miss stars.
    if (clean_ == kills_) bits |= progress::kStarClean;
    if (misses_ == 0) bits |= progress::kStarNoMiss;
    if (!starsKey.empty()) progress::recordStars(store(), starsKey, bits, log());
    log().info("hunt: won with " + std::to_string(progress::starCount(bits)) + " star(s), " +
               std::to_string(clean_) + "/" + std::to_string(kills_) + " clean, " +
               std::to_string(misses_) + " miss(es)");
}

}  // namespace tq
