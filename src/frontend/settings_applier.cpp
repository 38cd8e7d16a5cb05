/*
 * Carries the player's settings into the mission's camera, look controller and renderer. The field
 * of view and a fixed quality are applied once at creation, while the look values are written
 * again in each update. With the Auto quality, update also times a run of early frames, picks a
 * level from their mean and then stops timing.
 */
#include "frontend/settings_applier.h"

#include <algorithm>
#include <string>

#include "frontend/game_settings.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/look_controller.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"

namespace tq {

void SettingsApplier::onCreate() {
    const GameSettings& s = GameSettings::current();
    if (AimZoom* z = aimZoom.get()) {
        z->normalFov = s.fov;
        z->currentFov = s.fov;
        if (render::Camera* cam = z->camera.get()) cam->fieldOfView = s.fov;
    }
    // Kept apart because update multiplies from it in each frame. With a base of 2 and a factor of
    // 1.5 the result stays 3; scaling the live value would make it grow.
    if (LookController* l = look.get()) baseSensitivity_ = l->sensitivity;
    if (s.quality != GameSettings::Quality::Auto) {
        applyQuality(static_cast<int>(s.quality));
        qualityChosen_ = true;
    }
}

void SettingsApplier::applyQuality(int level) {
    const QualityLevel q = qualityLevel(static_cast<GameSettings::Quality>(level));
    if (auto* r = engine().service<render::Renderer>()) {
        render::RenderSettings& rs = r->settings();
        rs.shadowMapSize = q.shadowMapSize;
        // Fog and far plane are only pulled closer, never pushed past the scene's own values.
        // Ending the fog at 95% of the draw distance, 380 for 400, lets things fade out before the
        // far plane cuts them.
        rs.fogEnd = std::min(rs.fogEnd, q.drawDistance * 0.95f);
    }
    if (render::Camera* cam = render::Camera::main(engine()))
        cam->farClipPlane = std::min(cam->farClipPlane, q.drawDistance);
}

void SettingsApplier::update() {
    const GameSettings& s = GameSettings::current();
    if (LookController* l = look.get()) {
        const bool touch = input().lastDevice() == Input::Device::Touch;
        l->sensitivity = baseSensitivity_ * (touch ? s.lookTouch : s.lookMouse);
        l->invertY = s.invertLook;
    }
    // The auto preset: the real frame time of the first frames after a few.
    if (qualityChosen_) return;
    // With the defaults, frames 1 to 20 are skipped, 21 to 80 are summed, and frame 80 makes the
    // choice from 60 samples.
    if (++framesSeen_ <= settleFrames) return;
    // Unscaled time, so a paused or slowed game does not distort the measurement.
    timed_ += time().unscaledDeltaTime;
    if (framesSeen_ < settleFrames + timedFrames) return;
    const double mean = timed_ / timedFrames;
    const GameSettings::Quality q = qualityForFrameTime(mean);
    applyQuality(static_cast<int>(q));
    qualityChosen_ = true;
    log().info("graphics: auto quality " + std::to_string(static_cast<int>(q)) + " for " +
               std::to_string(static_cast<int>(mean * 1000.0 + 0.5)) + " ms frames");
}

}  // namespace tq
