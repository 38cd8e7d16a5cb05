#pragma once
// Runs one hunting level of the hunting scene (build index 5): the pieces of
// the current level index, its level camera, and the small banner.

#include "progress/mission/mission_flow.h"

namespace tq {

class InGameManager : public MissionFlow {
  public:
    // One level camera per level index, hidden once the objective is acknowledged.
    std::vector<Ref<GameObject>> Cameras;

    int missionBuildIndex() const override;
    void GotIT() override;

  protected:
    void onCreate() override;
};

}  // namespace tq
