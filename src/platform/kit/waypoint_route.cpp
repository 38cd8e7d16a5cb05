/*
 * Fills an empty route from the object's direct children and returns null for an index outside it,
 * so callers can probe past either end.
 */
#include "platform/kit/waypoint_route.h"

#include "platform/engine/game_object.h"

namespace tq {

void WaypointRoute::onCreate() {
    if (!wayPoints.empty()) return;
    for (const Transform* child : transform().children()) wayPoints.emplace_back(&child->gameObject());
}

GameObject* WaypointRoute::waypoint(int index) const {
    if (index < 0 || index >= static_cast<int>(wayPoints.size())) return nullptr;
    return wayPoints[static_cast<std::size_t>(index)];
}

}  // namespace tq
