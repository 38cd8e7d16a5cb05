#pragma once
// An animal of the mission test scenes: stands and grazes, enters the roster,
// takes shots through its damage receiver and lies down when it dies. The
// real animal agent replaces it once the animals' behaviour exists.

#include "platform/kit/npc_agent.h"

namespace tq::content {

class SwayViewers;

class HuntTarget : public NpcAgent {
  public:
    float grazeSpeed = 1.f;  // head bobs per second

  protected:
    void update() override;

  private:
    float fallen_ = 0.f;  // 0 standing .. 1 lying
    double phase_ = -1.0;
    SwayViewers* viewers_ = nullptr;  // the engine's, found on first use
    bool swaying_ = false;
    Quat heading_{1.f, 0.f, 0.f, 0.f};    // the yaw the sway pitches about
    Quat swayPose_{1.f, 0.f, 0.f, 0.f};   // the rotation last swayed to
};

// Builds one target animal at `position` facing `yaw` degrees.
NpcAgent& makeHuntTarget(Engine& engine, const Vec3& position, float yaw, float hitPoints);

}  // namespace tq::content
