/*
 * Works out what a shot does to an animal and keeps a record of it. placeShot finds the zone, from
 * the posed shapes when they are ready and otherwise from the species table, turns it into damage
 * and writes the hit on the profile, where killLine reads it. pickShot finds an animal by the ray
 * alone, and installShotPlacement sets both as the kit's hooks.
 */
#include "ai/shot_placement.h"

#include <algorithm>
#include <cmath>

#include "ai/hunt_profile.h"
#include "ai/posed_zones.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/weapon_state.h"

namespace tq {

std::optional<float> placeShot(const kit::ShotHit& hit) {
    const WeaponState* w = hit.weapon;
    const float base = w ? w->damage : 0.f;
    GameObject* object = hit.object;
    HuntProfile* p = object ? object->getComponentInParent<HuntProfile>() : nullptr;
    if (!p) return base;
    HitZone zone = HitZone::Body;
    float distance = hit.distance;
    if (const PosedZones* posed = p->gameObject().getComponent<PosedZones>(); posed && posed->ready()) {
        // A weapon without a range still needs an end for the ray: 100 m past the collider's hit
        // point.
        const float range = w && w->range > 0.f ? w->range : hit.distance + 100.f;
        auto met = posed->cast(hit.origin, hit.direction, range);
        if (met) {
            zone = met->zone;
            distance = met->distance;
        } else {
            // Through the collider and within a hand of the hide: a graze.
            met = posed->cast(hit.origin, hit.direction, range, kGrazeMargin);
            if (!met) return std::nullopt;
            // Takes the distance alone: a graze counts as body even when the widened shape it met
            // is the head.
            distance = met->distance;
        }
    } else {
        // The table's boxes lie in the animal's own space, so the ray is brought there; the
        // distance stays the collider's.
        const Transform& root = p->transform();
        zone = classifyHit(p->craft().zones, root.inverseTransformPoint(hit.origin),
                           root.inverseTransformDirection(hit.direction));
    }
    const DamageReceiver* hp = p->hitPoints;
    // With no receiver to ask, the weapon's own damage stands in for the hit points left.
    const float left = hp ? hp->hitPoints : base;
    const bool heavy =
        w && (w->kind == WeaponState::Kind::Rifle || w->kind == WeaponState::Kind::Sniper);
    const float damage = zoneDamage(zone, base, heavy, left);

    // Written after the last early return, so a round that flies past leaves the previous hit's
    // record alone.
    p->lastZone = zone;
    p->lastShotDistance = distance;
    p->lastWeapon = w ? w->weaponName : std::string();
    p->lastShotOrigin = hit.origin;
    p->lastShotPoint = hit.origin + hit.direction * distance;
    p->lastShotTime = p->time().time;
    p->lastShotReal = p->time().unscaledTime;
    ++p->hitsTaken;
    // The receiver still holds the points from before this shot, so the damage is taken off here:
    // 80 left of 100 and a damage of 30 give a wound of 0.5. The clamp holds an overkill at 1.
    if (hp && hp->initialHitPoints > 0.f)
        p->wound = std::clamp(1.f - (left - damage) / hp->initialHitPoints, 0.f, 1.f);
    return damage;
}

bool pickShot(const Vec3& origin, const Vec3& direction, float maxDistance, kit::ShotPick& out) {
    ZoneHit hit;
    PosedZones* animal = PosedZones::nearest(origin, direction, maxDistance, hit);
    if (!animal) return false;
    out = {&animal->gameObject(), origin + direction * hit.distance, hit.distance};
    return true;
}

void installShotPlacement() {
    kit::Hooks& hooks = kit::hooks();
    // Each hook is tested by itself, so one that is already set stays while the other is filled
    // in.
    if (!hooks.shotDamage) hooks.shotDamage = placeShot;
    if (!hooks.shotPick) hooks.shotPick = pickShot;
}

std::string killLine(const HuntProfile& animal) {
    // Rounds to the nearest metre, so 141.6 reads as 142.
    const int metres = static_cast<int>(std::lround(animal.lastShotDistance));
    std::string line = hitZoneName(animal.lastZone);
    line += " \u00b7 " + std::to_string(metres) + " m";
    if (!animal.lastWeapon.empty()) line += " \u00b7 " + animal.lastWeapon;
    return line;
}

}  // namespace tq
