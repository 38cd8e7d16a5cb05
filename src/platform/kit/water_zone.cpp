/*
 * Links a box of water to the player's motor and to the main camera. Trigger events hand the zone
 * to the motor whose body collider crossed the box, while lateUpdate() separately tests the
 * camera's position and stores the flag that anyViewUnderwater() searches for.
 */
#include "platform/kit/water_zone.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/kit/player_motor.h"
#include "platform/render/camera.h"

namespace tq {

void WaterZone::onCreate() {
    box_ = gameObject().getComponent<BoxCollider>();
    if (!box_) {
        log().error("WaterZone on '" + gameObject().name() +
                    "' has no BoxCollider: add one sized to the water, its top at the surface");
        // With box_ left null, surfaceHeight() returns a depth far below any scene and contains()
        // is false everywhere.
        return;
    }
    box_->setTrigger(true);
}

float WaterZone::surfaceHeight() const {
    if (!box_) return -1.0e9f;
    // The top is found in local space, then transformed: centre y 0 and size y 4 give 2, or world
    // height 12 for an unrotated, unscaled object at y 10.
    Vec3 top = box_->center() + Vec3(0.f, box_->size().y * 0.5f, 0.f);
    return transform().transformPoint(top).y;
}

bool WaterZone::contains(const Vec3& point) const {
    if (!box_) return false;
    // Testing in local space lets the box follow the object's rotation and scale; points exactly
    // on a face count as inside.
    Vec3 local = transform().inverseTransformPoint(point) - box_->center();
    Vec3 half = box_->size() * 0.5f;
    return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y &&
           std::abs(local.z) <= half.z;
}

bool WaterZone::anyViewUnderwater(const Engine& engine) {
    return engine.findObjectOfTypeWhere<WaterZone>([](const WaterZone& w) {
        return w.isActiveAndEnabled() && w.viewUnderwater;
    }) != nullptr;
}

namespace {
// The motor whose body `other` is, or null (its head, another object).
PlayerMotor* bodyOf(Collider& other) {
    PlayerMotor* m = other.gameObject().getComponent<PlayerMotor>();
    return (m && m->bodyCollider.get() == &other) ? m : nullptr;
}
}  // namespace

void WaterZone::onTriggerEnter(Collider& other) {
    if (PlayerMotor* m = bodyOf(other)) m->enterWater(*this);
}

void WaterZone::onTriggerExit(Collider& other) {
    if (PlayerMotor* m = bodyOf(other)) m->leaveWater(*this);
}

void WaterZone::onDisable() { viewUnderwater = false; }

void WaterZone::lateUpdate() {
    const render::Camera* cam = render::Camera::main(engine());
    viewUnderwater = cam && contains(cam->transform().position());
}

}  // namespace tq
