#pragma once
// What the hunt adds to one animal beside its agent: the species' role,
// its senses and hit zones, how aware of the player it is, and the last
// shot that hit it. Written by the hunt's senses, the shot placement and the
// lure; read by the HUD, the blood trail and the mission's tally. The agent
// itself is only ever moved through its public operations.

#include <string>

#include "ai/species_craft.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

class AI;
class DamageReceiver;
class NpcAgent;

// How much an animal has noticed; the meter's states, lowest first.
enum class Awareness { Calm, Curious, Alarmed, Fleeing, Hunting };
const char* awarenessName(Awareness a);  // "curious", ...; "" for Calm

class HuntProfile : public Component {
  public:
    // --- set by the builder
    std::string species;            // the species table's name ("deer"); unknown names fall back
    Ref<NpcAgent> npc;              // the agent on this object (found at creation)
    Ref<DamageReceiver> hitPoints;  // found at creation
    audio::ClipPtr alarmCall;       // played when it bolts; may be empty

    // --- written by the senses
    Awareness awareness = Awareness::Calm;
    float alertness = 0.f;      // [0, 1]: 0 nothing noticed, 1 flees (prey)
    Vec3 threat{0.f};           // where the last fright came from
    Vec3 fleeTarget{0.f};       // where the last flight leads
    double fledAt = -1e9;       // game seconds of the last flight
    double smeltAt = -1e9;      // game seconds a predator last followed a scent
    bool settled = false;       // an ordered run made it stand watch for good
    bool alarmPending = false;  // a herd-mate's alarm reaches it next pass
    bool seesPlayer = false;    // the last sight ray's answer
    double nextSightAt = 0.0;   // game seconds of its next sight ray

    // --- written by the shot placement
    HitZone lastZone = HitZone::Body;
    float lastShotDistance = 0.f;  // metres from the muzzle to the hit
    std::string lastWeapon;        // the weapon's display name
    Vec3 lastShotOrigin{0.f};
    Vec3 lastShotPoint{0.f};
    double lastShotTime = -1e9;  // game seconds
    double lastShotReal = -1e9;  // real seconds, for the replay
    int hitsTaken = 0;
    float wound = 0.f;     // [0, 1]: share of its hit points lost
    bool tallied = false;  // its death has entered the mission's tally

    // The species' entry (the fallback's when unknown).
    const SpeciesCraft& craft() const { return *craft_; }
    AnimalRole role() const { return craft_->role; }
    bool alive() const;
    Vec3 position() const;

  protected:
    void onCreate() override;

  private:
    const SpeciesCraft* craft_ = &speciesCraft("");
};

}  // namespace tq
