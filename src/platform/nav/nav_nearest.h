#pragma once
// The nearest mesh polygon and point, as dtNavMeshQuery::findNearestPoly
// finds them, found sooner when the point stands over the mesh. Internal to
// nav.

#include <DetourNavMeshQuery.h>

namespace tq::nav {

// The polygon nearest `center` within `halfExtents` (0: none) and, when there
// is one, the point on it in `nearest`: the same polygon and the same point
// as query.findNearestPoly(center, halfExtents, &filter, ...) gives.
dtPolyRef nearestPoly(const dtNavMeshQuery& query, const dtQueryFilter& filter,
                      const float* center, const float* halfExtents, float* nearest);

}  // namespace tq::nav
