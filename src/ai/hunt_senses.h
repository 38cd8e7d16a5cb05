#pragma once
// The hunt's senses, beside every animal's own agent: prey that hears a
// shot, sees the player, smells him downwind or hears a herd-mate's alarm
// bolts to a point on the navigation mesh away from the threat, calling its
// alarm; a predator that smells him runs to where the scent came from, and
// its own sight takes over there. Each animal's awareness rises and falls
// for the HUD's meter.
//
// Nothing here goes through the agent's own hearing (that starts an
// attack): the flight is an ordered run, `GoToPosition(point, true)`, so a
// patrolling animal stands watch for good where it stops, and an animal in
// its attack loop (a wounded deer turned on the player) runs only once that
// loop ends.
//
// One per scene; animals' profiles enter it as they are created. Each
// frame costs a few multiplications per animal, and a sight ray only for
// one that is near enough to see the player, at most every `sightInterval`.
//
// Bushes stop nothing but hide: a level's `BushCover` holds their foliage,
// and an animal whose line to the hunter's head and shoulders passes
// through it notices him nearer. Scent goes through them.

#include <vector>

#include "ai/bush_cover.h"
#include "ai/hunt_profile.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {

class PlayerMotor;
class WeaponRack;
class WeaponState;
class Wind;

class HuntSenses : public Component {
  public:
    // --- tuning
    float curiousBand = 1.8f;     // within this many notice (or scent) ranges it grows curious
    float riseRate = 0.35f;       // alertness per second at the notice range's edge, player moving
    float stillRise = 0.3f;       // share of that while he keeps still
    float fallRate = 0.08f;       // alertness per second lost once nothing is noticed
    float sightInterval = 0.25f;  // game seconds between one animal's sight rays
    float flightTimeout = 12.f;   // game seconds a flight shows as fleeing at most
    float scentFollowInterval = 6.f;  // a predator re-takes the scent at most this often
    // Game seconds of play before sight and scent count (shots always do):
    // the hunter arrives unseen and has a moment to get low.
    float quietStart = 3.f;
    // Each bush between an animal's eye and the hunter's head and shoulders
    // shortens the distance it notices him at by this factor, down to
    // `coverFloor` of it. Bushes are about a metre tall: a crouched or prone
    // hunter sinks behind one, a standing one's head shows over it.
    float coverFactor = 0.5f;
    float coverFloor = 0.25f;
    // False: the meters follow what the animals notice, but nobody is sent
    // anywhere (an arena whose animals must stay within reach).
    bool actOnSenses = true;

    // --- links (found on start when unset)
    Ref<PlayerMotor> player;
    Ref<WeaponRack> rack;
    Ref<Wind> wind;
    Ref<BushCover> cover;  // none: the open

    void add(HuntProfile& profile);
    const std::vector<Ref<HuntProfile>>& animals() const { return animals_; }

    // Sends a prey animal away from `from` and warns its herd; true when it
    // was sent (alive, prey).
    bool flee(HuntProfile& animal, const Vec3& from, const char* why = "startled");
    // The flight's end point for an animal at `at` running from `from`: on
    // the navigation mesh when the scene has one.
    Vec3 flightPoint(const HuntProfile& animal, const Vec3& at, const Vec3& from) const;
    // A patrolling animal keeps its route (not settled by an ordered run).
    static bool isPatrolling(const HuntProfile& animal);

    // The player's notice-range factor for his stance now: crouched
    // `sneakRangeMod`, prone three quarters of that, standing 1; still
    // (not walking) a further 0.85.
    float stanceFactor(const NpcAgent& npc) const;
    // The notice-range factor bushes give the hunter seen from `eye`: 1 in
    // the open.
    float coverFactorFrom(const Vec3& eye) const;

    // Counts, for tests and the log.
    int flights() const { return flights_; }
    int shotsHeard() const { return shotsHeard_; }

  protected:
    void onStart() override;
    void update() override;

  private:
    void findLinks();
    bool shotThisFrame();
    void sense(HuntProfile& animal, std::size_t index, const Vec3& playerPos, const Vec3& playerEye,
               bool shot, float dt, double now);
    bool seesPlayer(const HuntProfile& animal, const Vec3& playerEye) const;
    void settle(HuntProfile& animal, double now);  // a flight's end: alarmed, watching
    void warnHerd(const HuntProfile& caller);

    std::vector<Ref<HuntProfile>> animals_;
    const WeaponState* lastWeapon_ = nullptr;
    int lastShots_ = 0;
    int flights_ = 0;
    int shotsHeard_ = 0;
    std::uint32_t frame_ = 0;
    double played_ = 0.0;  // game seconds the senses have run
};

}  // namespace tq
