#pragma once
// Per-species numbers of the hunt's craft: role, senses and hit zones. One
// entry per species of the game, looked up by the species' table name. When
// the levels' data carries roles, this is the one place that reads them.

#include <string_view>

#include "platform/engine/math.h"

namespace tq {

enum class AnimalRole { Prey, Predator };

enum class HitZone { Head, HeartLungs, Body, Legs };
inline constexpr int kHitZoneCount = 4;
// "Head", "Heart and lungs", "Body", "Legs".
const char* hitZoneName(HitZone zone);
// A clean kill is one made by a shot to these.
inline bool isVital(HitZone zone) { return zone == HitZone::Head || zone == HitZone::HeartLungs; }

// Zones in the animal's own frame (feet at the origin, +z forward), metres.
struct ZoneSphere {
    Vec3 centre;
    float radius;
};
struct ZoneBox {
    Vec3 centre;
    Vec3 half;
};
struct HitZones {
    ZoneSphere head;
    ZoneSphere heartLungs;
    ZoneBox body;
    ZoneBox legs;
};

struct SpeciesCraft {
    const char* name;
    AnimalRole role;
    float hearingRange;  // a shot heard this far, metres
    float noticeRange;   // the standing player seen this far, metres
    float scentRange;    // smelt this far downwind in a full wind, metres
    float alarmRadius;   // its alarm flushes herd-mates this near, metres
    float fleeDistance;  // how far it bolts, metres
    HitZones zones;
    bool known = true;  // false only for the fallback entry
};

// The entry named `name` ("deer", "wolf", ...); the fallback (a deer's
// senses, known = false) for any other name.
const SpeciesCraft& speciesCraft(std::string_view name);

// The zone a ray meets first (origin and direction in the animal's frame);
// the body when it meets none (a graze of the body's collider).
HitZone classifyHit(const HitZones& zones, const Vec3& origin, const Vec3& direction);

// Damage of one hit in `zone` from a weapon dealing `weaponDamage`, for an
// animal with `hitPointsLeft`. `heavy`: a rifle-class round, whose vital
// hit always kills; lighter rounds multiply instead.
float zoneDamage(HitZone zone, float weaponDamage, bool heavy, float hitPointsLeft);

}  // namespace tq
