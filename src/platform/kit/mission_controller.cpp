/*
 * Matches the active scene's build index, 4 or 5 alone, against each controller's own, inactive
 * ones seemingly included, and keeps one process-wide set of hooks, built on first use.
 */
#include "platform/kit/mission_controller.h"

#include "platform/engine/engine.h"
#include "platform/kit/kit_hooks.h"

namespace tq {

MissionController* MissionController::forActiveScene(Engine& engine) {
    const int index = engine.activeScene().buildIndex;
    if (index != 4 && index != 5) return nullptr;
    for (MissionController* c : engine.findObjectsOfType<MissionController>(true))
        if (c->missionBuildIndex() == index) return c;
    return nullptr;
}

}  // namespace tq

namespace tq::kit {

Hooks& hooks() {
    static Hooks h;
    return h;
}

}  // namespace tq::kit
