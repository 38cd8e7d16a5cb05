#include "ai/shot_placement.h"

#include <algorithm>
#include <cmath>

#include "ai/hunt_profile.h"
#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/weapon_state.h"

namespace tq {

namespace {

// The species' zones as the animal stands now: on a posed skeleton the head
// and the heart and lungs ride its "head" and "chest" joints (a lowered head
// grazing, a chest turned in flight); the table's places otherwise. The
// table says where a zone sits from its joint in the bind pose, kept near
// enough that the joint itself lies inside it: the table was measured on
// the old bodies, the joint is where the model says the part is.
HitZones posedZones(const HuntProfile& p) {
    HitZones zones = p.craft().zones;
    const Animator* a = p.gameObject().getComponentInChildren<Animator>();
    const anim::Skeleton* s = a ? a->skeleton().get() : nullptr;
    const std::vector<Mat4>* skin = a ? a->skinMatrices().get() : nullptr;
    if (!s || !skin || skin->size() != s->joints.size()) return zones;
    const Transform& root = p.transform();
    const Transform& model = a->transform();
    auto ride = [&](const char* joint, ZoneSphere& zone) {
        const int j = s->find(joint);
        if (j < 0) return;
        const auto i = static_cast<std::size_t>(j);
        const Vec3 bind = Vec3(glm::inverse(s->joints[i].inverseBind) * Vec4(0.f, 0.f, 0.f, 1.f));
        Vec3 offset = model.inverseTransformPoint(root.transformPoint(zone.centre)) - bind;
        const float reach = 0.6f * zone.radius, length = glm::length(offset);
        if (length > reach) offset *= reach / length;
        const Vec3 posed = Vec3((*skin)[i] * Vec4(bind + offset, 1.f));
        zone.centre = root.inverseTransformPoint(model.transformPoint(posed));
    };
    ride("head", zones.head);
    ride("chest", zones.heartLungs);
    return zones;
}

}  // namespace

float placeShot(const kit::ShotHit& hit) {
    const WeaponState* w = hit.weapon;
    const float base = w ? w->damage : 0.f;
    GameObject* object = hit.object;
    HuntProfile* p = object ? object->getComponentInParent<HuntProfile>() : nullptr;
    if (!p) return base;
    const Transform& root = p->transform();
    const Vec3 origin = root.inverseTransformPoint(hit.origin);
    const Vec3 direction = root.inverseTransformDirection(hit.direction);
    const HitZone zone = classifyHit(posedZones(*p), origin, direction);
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
