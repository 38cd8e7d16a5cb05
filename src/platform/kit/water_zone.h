#pragma once
// A body of water: a box trigger on the same object whose top face is the
// surface. A player body inside swims once deep enough (PlayerMotor). Each
// frame it also tells whether the main camera's eye is below the surface
// within the box (for the view's colour and roll).

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/physics/collider.h"

namespace tq {

class WaterZone : public Component, public TriggerListener {
public:
    // --- outputs
    bool viewUnderwater = false;        // the main camera is under this water

    // World height of the surface, metres.
    float surfaceHeight() const;
    // True when `point` (world) lies inside the water's box.
    bool contains(const Vec3& point) const;
    // True when the main camera is under water in any zone.
    static bool anyViewUnderwater(const Engine& engine);

    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

protected:
    void onCreate() override;
    void onDisable() override;
    void lateUpdate() override;

private:
    BoxCollider* box_ = nullptr;
};

}  // namespace tq
