#include "camera/fly_camera_control.h"

#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"

namespace tq {

namespace {
constexpr const char* kTurnButton = "Mouse Left";  // mouse button 0
// The wheel's axis; the touch pinch feeds the same one.
constexpr const char* kSpeedAxis = axes::kMouseScrollWheel;
}  // namespace

void FlyCameraControl::onCreate() {
    const Vec3 e = transform().eulerAngles();
    x = e.y;
    y = e.x;
    // Until the first input step, the camera aims at where it is.
    targetPosition = transform().position();
    targetRotation = transform().rotation();
}

void FlyCameraControl::update() { inputStep(); }

void FlyCameraControl::lateUpdate() {
    inputStep();
    // Trail the targets.
    Transform& t = transform();
    t.setRotation(math::lerp(t.rotation(), targetRotation, smoothSpeed));
    t.setPosition(t.position() + (targetPosition - t.position()) * math::clamp01(smoothSpeed));
}

void FlyCameraControl::inputStep() {
    const Input& in = input();
    const float dt = time().deltaTime;
    // 1. Turn while the button is held.
    if (in.button(kTurnButton)) {
        x += in.axis(axes::kMouseX) * rotationSpeed * dt;
        y -= in.axis(axes::kMouseY) * rotationSpeed * dt;
    }
    // 2. The rotation aimed at.
    targetRotation = math::euler(y, x, 0.f);
    // 3. The wheel changes the speed: per notch, not per second.
    moveSpeed += in.axis(kSpeedAxis) * speedAdjustmentFactor;
    // 4. Fly along the camera's own axes.
    const Vec3 d = transform().rotation() *
                   Vec3(in.axis(axes::kHorizontal), 0.f, in.axis(axes::kVertical));
    targetPosition = transform().position() + d * moveSpeed * dt;
}

}  // namespace tq
