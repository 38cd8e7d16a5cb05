#include "ai/shot_placement.h"

#include <algorithm>
#include <cmath>

#include "ai/hunt_profile.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/weapon_state.h"

namespace tq {

float placeShot(const kit::ShotHit& hit) {
    const WeaponState* w = hit.weapon;
    const float base = w ? w->damage : 0.f;
    GameObject* object = hit.object;
    HuntProfile* p = object ? object->getComponentInParent<HuntProfile>() : nullptr;
    if (!p) return base;
    const Transform& root = p->transform();
    const Vec3 origin = root.inverseTransformPoint(hit.origin);
    const Vec3 direction = root.inverseTransformDirection(hit.direction);
    const HitZone zone = classifyHit(p->craft().zones, origin, direction);
    const DamageReceiver* hp = p->hitPoints;
    const float left = hp ? hp->hitPoints : base;
    const bool heavy =
        w && (w->kind == WeaponState::Kind::Rifle || w->kind == WeaponState::Kind::Sniper);
    const float damage = zoneDamage(zone, base, heavy, left);

    p->lastZone = zone;
    p->lastShotDistance = hit.distance;
    p->lastWeapon = w ? w->weaponName : std::string();
    p->lastShotOrigin = hit.origin;
    p->lastShotPoint = hit.point;
    p->lastShotTime = p->time().time;
    p->lastShotReal = p->time().unscaledTime;
    ++p->hitsTaken;
    if (hp && hp->initialHitPoints > 0.f)
        p->wound = std::clamp(1.f - (left - damage) / hp->initialHitPoints, 0.f, 1.f);
    return damage;
}

void installShotPlacement() {
    auto& hook = kit::hooks().shotDamage;
    if (!hook) hook = placeShot;
}

std::string killLine(const HuntProfile& animal) {
    const int metres = static_cast<int>(std::lround(animal.lastShotDistance));
    std::string line = hitZoneName(animal.lastZone);
    line += " \u00b7 " + std::to_string(metres) + " m";
    if (!animal.lastWeapon.empty()) line += " \u00b7 " + animal.lastWeapon;
    return line;
}

}  // namespace tq
