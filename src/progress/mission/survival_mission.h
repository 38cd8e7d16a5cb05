#pragma once
// Runs the survival mission (build index 4): the hunt's flow without level
// cameras and without a banner at creation.

#include "progress/mission/mission_flow.h"

namespace tq {

class SurvivalGameplay : public MissionFlow {
  public:
    int missionBuildIndex() const override;
};

}  // namespace tq
