/*
 * Supplies the survival scene's build index to the inherited mission flow.
 */
#include "progress/mission/survival_mission.h"

#include "progress/keys.h"

namespace tq {

int SurvivalGameplay::missionBuildIndex() const { return scenes::kSurvivalBuildIndex; }

}  // namespace tq
