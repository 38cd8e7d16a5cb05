#include "platform/nav/nav_nearest.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <cmath>

namespace tq::nav {

namespace {

// Detour looks at every polygon in the box, in the order it meets them, and
// keeps the first of the least "distance": for a point over a polygon, how
// far above or below it the point is beyond the climb height (so 0 within
// it), otherwise the distance to the polygon's nearest point. Nothing is
// less than 0, so the first polygon at 0 is Detour's answer once each
// polygon met before it is known to be farther: one the point is over by
// more than the climb, or one whose outline the point is clear of (no point
// on that polygon, so not its nearest either, can be where the point is).
// Otherwise the answer is Detour's own search.
class FirstOverPoly final : public dtPolyQuery {
  public:
    FirstOverPoly(const dtNavMeshQuery& query, const float* center)
        : query_(query), center_(center) {}

    void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
        met_ = met_ || count > 0;
        for (int i = 0; i < count && !found_ && !undecided_; ++i) {
            const dtPoly* poly = polys[i];
            float h = 0.f;
            if (poly->getType() != DT_POLYTYPE_OFFMESH_CONNECTION &&
                dtStatusSucceed(query_.getPolyHeight(refs[i], center_, &h))) {
                float d = dtAbs(center_[1] - h) - tile->header->walkableClimb;
                d = d > 0 ? d * d : 0;  // as Detour weighs it (a tiny d squares to 0)
                if (d > 0) continue;    // over it, but farther than 0
                found_ = refs[i];
                dtVcopy(point_, center_);
                point_[1] = h;
                return;
            }
            if (!clearOf(tile, poly)) undecided_ = true;
        }
    }

    dtPolyRef found() const { return undecided_ ? 0 : found_; }
    bool metAny() const { return met_; }
    const float* point() const { return point_; }

  private:
    // Clear of the polygon's outline (its vertices' extent, with a margin
    // for rounding) in the ground plane: the polygon and its detail lie
    // within it.
    bool clearOf(const dtMeshTile* tile, const dtPoly* poly) const {
        constexpr float kMargin = 1e-3f;  // metres; rounding is some hundred times less
        float minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
        for (int k = 0; k < poly->vertCount; ++k) {
            const float* v = &tile->verts[poly->verts[k] * 3];
            minX = dtMin(minX, v[0]);
            maxX = dtMax(maxX, v[0]);
            minZ = dtMin(minZ, v[2]);
            maxZ = dtMax(maxZ, v[2]);
        }
        return center_[0] < minX - kMargin || center_[0] > maxX + kMargin ||
               center_[2] < minZ - kMargin || center_[2] > maxZ + kMargin;
    }

    const dtNavMeshQuery& query_;
    const float* center_;
    dtPolyRef found_ = 0;
    bool met_ = false;
    bool undecided_ = false;  // met a polygon that might be as near
    float point_[3] = {0.f, 0.f, 0.f};
};

}  // namespace

dtPolyRef nearestPoly(const dtNavMeshQuery& query, const dtQueryFilter& filter,
                      const float* center, const float* halfExtents, float* nearest) {
    FirstOverPoly first(query, center);
    if (dtStatusFailed(query.queryPolygons(center, halfExtents, &filter, &first))) return 0;
    if (const dtPolyRef ref = first.found()) {
        dtVcopy(nearest, first.point());
        return ref;
    }
    if (!first.metAny()) return 0;  // no polygon in the box
    dtPolyRef ref = 0;
    float out[3];
    if (dtStatusFailed(query.findNearestPoly(center, halfExtents, &filter, &ref, out))) return 0;
    if (ref) dtVcopy(nearest, out);
    return ref;
}

}  // namespace tq::nav
