/*
 * Keeps a constant table of each species' senses and hit zones, and turns a shot into damage. A
 * caller looks up an entry by name, passes its zones and a ray in the animal's own frame to the
 * classifier, then gives the resulting zone to the damage rule. The two ray helpers report
 * distance in multiples of the direction's length, so their results compare directly and the
 * direction need not be normalised. Nothing here changes after it is built.
 */
#include "ai/species_craft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tq {

namespace {

using P = AnimalRole;

// Zones drawn round today's bodies: the head at the end of the neck, the
// heart and lungs low in the chest behind the forelegs, the legs below the
// trunk. Heights are from the feet.
const std::array<SpeciesCraft, 6> kTable{{
    {"deer",
     P::Prey,
     140.f,
     18.f,
     70.f,
     30.f,
     35.f,
     {{{0.f, 1.68f, 0.86f}, 0.2f},
      {{0.f, 0.98f, 0.36f}, 0.2f},
      {{0.f, 1.0f, 0.f}, {0.23f, 0.26f, 0.64f}},
      {{0.f, 0.38f, 0.f}, {0.26f, 0.38f, 0.62f}}}},
    {"elk",
     P::Prey,
     150.f,
     22.f,
     80.f,
     35.f,
     40.f,
     {{{0.f, 2.1f, 1.1f}, 0.26f},
      {{0.f, 1.25f, 0.46f}, 0.26f},
      {{0.f, 1.3f, 0.f}, {0.3f, 0.34f, 0.82f}},
      {{0.f, 0.5f, 0.f}, {0.32f, 0.5f, 0.8f}}}},
    {"hare",
     P::Prey,
     60.f,
     10.f,
     30.f,
     10.f,
     20.f,
     {{{0.f, 0.32f, 0.2f}, 0.07f},
      {{0.f, 0.18f, 0.08f}, 0.06f},
      {{0.f, 0.2f, 0.f}, {0.08f, 0.09f, 0.18f}},
      {{0.f, 0.05f, 0.f}, {0.09f, 0.05f, 0.18f}}}},
    {"wolf",
     P::Predator,
     150.f,
     35.f,
     90.f,
     0.f,
     0.f,
     {{{0.f, 0.78f, 0.68f}, 0.16f},
      {{0.f, 0.58f, 0.28f}, 0.14f},
      {{0.f, 0.62f, 0.f}, {0.17f, 0.18f, 0.5f}},
      {{0.f, 0.23f, 0.f}, {0.19f, 0.23f, 0.48f}}}},
    {"boar",
     P::Predator,
     120.f,
     25.f,
     80.f,
     0.f,
     0.f,
     {{{0.f, 0.6f, 0.74f}, 0.2f},
      {{0.f, 0.5f, 0.3f}, 0.17f},
      {{0.f, 0.58f, 0.f}, {0.28f, 0.28f, 0.55f}},
      {{0.f, 0.15f, 0.f}, {0.28f, 0.15f, 0.5f}}}},
    {"bear",
     P::Predator,
     120.f,
     30.f,
     110.f,
     0.f,
     0.f,
     {{{0.f, 1.2f, 1.0f}, 0.26f},
      {{0.f, 0.95f, 0.45f}, 0.26f},
      {{0.f, 1.0f, 0.f}, {0.45f, 0.45f, 0.85f}},
      {{0.f, 0.3f, 0.f}, {0.45f, 0.3f, 0.8f}}}},
}};

// Copies the table's first entry, so whichever species stands first lends its senses and zones to
// unknown names.
SpeciesCraft makeFallback() {
    SpeciesCraft f = kTable[0];
    f.name = "";
    f.known = false;
    return f;
}

// Entry distance along a unit-free ray; infinity when missed.
constexpr float kMiss = std::numeric_limits<float>::infinity();

// Solves the quadratic for the ray's crossings with the sphere, using half the usual middle term.
// From the origin along (0, 0, 2), a sphere of radius 1 at z = 5 gives a = 4, b = -10, c = 24,
// root = 2 and t = 2.
float raySphere(const ZoneSphere& s, const Vec3& o, const Vec3& d) {
    const Vec3 oc = o - s.centre;
    const float a = glm::dot(d, d);
    const float b = glm::dot(oc, d);
    const float c = glm::dot(oc, oc) - s.radius * s.radius;
    const float disc = b * b - a * c;
    if (a <= 0.f || disc < 0.f) return kMiss;
    const float root = std::sqrt(disc);
    float t = (-b - root) / a;
    // A negative near root means the ray starts inside or past the sphere. Inside, the exit
    // distance counts; past it, both roots are negative and it misses.
    if (t < 0.f) t = (-b + root) / a;
    return t >= 0.f ? t : kMiss;
}

float rayBox(const ZoneBox& box, const Vec3& o, const Vec3& d) {
    // Starting at 0 rejects boxes behind the origin and makes a ray that starts inside return 0.
    float near = 0.f, far = kMiss;
    for (int i = 0; i < 3; ++i) {
        const float lo = box.centre[i] - box.half[i], hi = box.centre[i] + box.half[i];
        // A ray parallel to this pair of faces cannot be divided by its direction; it must already
        // lie between them.
        if (std::abs(d[i]) < 1e-9f) {
            if (o[i] < lo || o[i] > hi) return kMiss;
            continue;
        }
        float t0 = (lo - o[i]) / d[i], t1 = (hi - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far) return kMiss;
    }
    return near;
}

}  // namespace

const char* hitZoneName(HitZone zone) {
    switch (zone) {
        case HitZone::Head:
            return "Head";
        case HitZone::HeartLungs:
            return "Heart and lungs";
        case HitZone::Body:
            return "Body";
        case HitZone::Legs:
            return "Legs";
    }
    return "Body";
}

// Returns a reference to static storage, which stays valid for the whole run. The match is exact,
// including case.
const SpeciesCraft& speciesCraft(std::string_view name) {
    static const SpeciesCraft fallback = makeFallback();
    for (const SpeciesCraft& s : kTable)
        if (name == s.name) return s;
    return fallback;
}

HitZone classifyHit(const HitZones& zones, const Vec3& origin, const Vec3& direction) {
    // A round that reaches the heart went through the trunk first: the
    // vital zones and the legs win over the body they sit in or under.
    const float head = raySphere(zones.head, origin, direction);
    const float heart = raySphere(zones.heartLungs, origin, direction);
    const float legs = rayBox(zones.legs, origin, direction);
    const float nearest = std::min({head, heart, legs});
    // The minimum is one of the three values unchanged, so exact float comparison works here. Ties
    // go to the head, then the heart.
    if (nearest == kMiss) return HitZone::Body;
    if (nearest == head) return HitZone::Head;
    if (nearest == heart) return HitZone::HeartLungs;
    return HitZone::Legs;
}

float zoneDamage(HitZone zone, float weaponDamage, bool heavy, float hitPointsLeft) {
    switch (zone) {
        case HitZone::Head:
            // With 20 damage against 100 hit points, a heavy round deals max(80, 101) = 101, a
            // lighter one 80.
            return heavy ? std::max(weaponDamage * 4.f, hitPointsLeft + 1.f) : weaponDamage * 4.f;
        case HitZone::HeartLungs:
            return heavy ? std::max(weaponDamage * 3.f, hitPointsLeft + 1.f) : weaponDamage * 3.f;
        case HitZone::Body:
            return weaponDamage;
        case HitZone::Legs:
            return weaponDamage * 0.45f;
    }
    return weaponDamage;
}

}  // namespace tq
