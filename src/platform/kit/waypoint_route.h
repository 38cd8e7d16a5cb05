#pragma once
// An ordered list of waypoints an agent patrols, addressed by zero-based
// index. When the scene gives none, the route's children in order are its
// waypoints.

#include <cstddef>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

class WaypointRoute : public Component {
public:
    // Waypoint objects (their transforms are the points).
    std::vector<Ref<GameObject>> wayPoints;

    std::size_t count() const { return wayPoints.size(); }
    // The waypoint at `index`, or null when outside the route or gone.
    GameObject* waypoint(int index) const;

protected:
    void onCreate() override;
};

}  // namespace tq
