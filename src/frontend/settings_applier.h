#pragma once
// Puts the player's settings into a mission as it starts: the field of view,
// the graphics quality (the auto preset from the speed of the first frames)
// and, every frame, the look sensitivity of the device in use and the look's
// inversion.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {

class AimZoom;
class LookController;

class SettingsApplier : public Component {
  public:
    Ref<AimZoom> aimZoom;
    Ref<LookController> look;
    int settleFrames = 20;   // frames left out of the auto preset's timing (loading, shaders)
    int timedFrames = 60;    // frames it times

  protected:
    void onCreate() override;
    void update() override;

  private:
    void applyQuality(int level);
    float baseSensitivity_ = 2.f;
    int framesSeen_ = 0;
    double timed_ = 0.0;
    bool qualityChosen_ = false;
};

}  // namespace tq
