#pragma once
// A free-flying camera: the left mouse button held with mouse motion turns
// it, "Horizontal" and "Vertical" fly it along its own view, the wheel
// changes its speed. Rotation and position trail their targets by a fixed
// fraction a frame. Reads the engine's own input, not the touch controls.
//
// The input step runs in both update() and lateUpdate(), so a frame turns
// by twice the mouse motion and changes the speed by twice the wheel; the
// second run's target position is the one applied.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace tq {

class FlyCameraControl : public Component {
  public:
    float rotationSpeed = 300.f;          // degrees a second per unit of the mouse axes
    float moveSpeed = 5.f;                // metres a second; the wheel changes it, unbounded
    float speedAdjustmentFactor = 100.f;  // change of moveSpeed per unit of the wheel
    float smoothSpeed = 0.01f;            // share of the way to the targets covered a frame [0, 1]

  protected:
    void onCreate() override;
    void update() override;
    void lateUpdate() override;

  private:
    void inputStep();

    float x = 0.f;  // yaw, degrees
    float y = 0.f;  // pitch, degrees
    Vec3 targetPosition{0.f};
    Quat targetRotation{1.f, 0.f, 0.f, 0.f};
};

}  // namespace tq
