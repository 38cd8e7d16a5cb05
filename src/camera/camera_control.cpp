#include "camera/camera_control.h"

// UNFINISHED: only the fields are in place so far; creation and the per-frame
// view are being written. The scenes still place the view with the kit's
// stand-in until this lands in full.

namespace tq {

float CameraControl::ClampAngle(float angle, float min, float max) {
    (void)min;
    (void)max;
    return angle;  // unfinished
}

void CameraControl::onCreate() {}

void CameraControl::lateUpdate() {}

float CameraControl::AdjustLineOfSight(const Vec3&, const Vec3&) { return 0.f; }

}  // namespace tq
