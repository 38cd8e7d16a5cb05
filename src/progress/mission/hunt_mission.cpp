/*
 * Adds the hunting level's camera and small banner to the shared mission flow; each overridden
 * step runs the base version first.
 */
#include "progress/mission/hunt_mission.h"

#include "progress/keys.h"
#include "services/ads_manager.h"

namespace tq {

int InGameManager::missionBuildIndex() const { return scenes::kHuntingBuildIndex; }

void InGameManager::onCreate() {
    MissionFlow::onCreate();
    // 4. The small banner shows during the hunt.
    if (AdsManager::instance) AdsManager::instance->ShowSmallBanner();
}

void InGameManager::GotIT() {
    MissionFlow::GotIT();
    // Hides only the current level's camera; a missing entry is logged and skipped.
    showEntry(Cameras, "Cameras", false);
}

}  // namespace tq
