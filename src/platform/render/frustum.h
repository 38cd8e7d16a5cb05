#pragma once
// The volume a camera sees, as six planes taken from its view-projection
// matrix; tests boxes so that objects out of view are never drawn.

#include <array>

#include "platform/engine/math.h"
#include "platform/render/mesh.h"

namespace tq::render {

struct Frustum {
    // Planes (n, d) with n·p + d >= 0 inside, n of unit length. Order: left,
    // right, bottom, top, near, far.
    std::array<Vec4, 6> planes{};

    // Works for any projection set on a camera, the oblique one included.
    static Frustum fromMatrix(const Mat4& viewProjection);
    bool contains(const Vec3& point) const;
    // False only when the box lies wholly outside one plane (may keep a box
    // near a corner that is in fact outside: drawing it is harmless).
    bool intersects(const Bounds& box) const;
};

}  // namespace tq::render
