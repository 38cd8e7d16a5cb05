/*
 * Shifts and rolls the weapon against the look motion and lets it spring back. Each update adds
 * the look deltas to localSide and localRaise, decays them, and writes the sum of rest pose, sway,
 * aim offsets and bob. The rest pose is read at creation, before update first overwrites the
 * transform.
 */
#include "platform/kit/weapon_sway.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/view_animator.h"

namespace tq {

void WeaponSway::onCreate() { restPosition = transform().localPosition(); }

void WeaponSway::update() {
    float dt = time().deltaTime;
    if (!(dt > 0.f)) return;
    const LookController* look = lookController.get();
    const AimZoom* zoom = aimZoom.get();
    float scale = (zoom && zoom->zoomed) ? aimedScale : 1.f;

    // Look motion pushes the weapon against the turn; it springs back.
    float dx = look ? look->horizontalDelta : 0.f;
    float dy = look ? look->verticalDelta : 0.f;
    // The exponential keeps the return independent of frame rate: at 6 per second and 60 frames a
    // second, k is about 0.095.
    float k = 1.f - std::exp(-returnSpeed * dt);
    float limit = swayLimit * scale;
    localSide = std::clamp(localSide - dx * swayAmount * scale, -limit, limit);
    localRaise = std::clamp(localRaise - dy * swayAmount * scale, -limit, limit);
    localSide -= localSide * k;
    localRaise -= localRaise * k;
    tilt_ += (-dx * swayTilt * scale - tilt_) * k;

    Vec3 offset(localSide, localRaise, 0.f);
    if (zoom) offset += Vec3(zoom->sideOffset, zoom->raise - zoom->jumpAmount, 0.f);
    if (const ViewAnimator* bob = viewAnimator.get())
        offset += Vec3(bob->weaponPositionX, bob->weaponPositionY, 0.f) * scale;
    transform().setLocalPosition(restPosition + offset);
    transform().setLocalRotation(math::angleAxis(tilt_, math::kForward));
}

}  // namespace tq
