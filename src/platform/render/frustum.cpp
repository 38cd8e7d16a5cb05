/*
 * Extracts six clip planes from a matrix and tests points and boxes by their signed distance to
 * each.
 */
#include "platform/render/frustum.h"

namespace tq::render {

Frustum Frustum::fromMatrix(const Mat4& m) {
    // glm indexes columns first, so a row is gathered across the four columns.
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f;
    // Clip space keeps -w <= x <= w; the left half is (r3 + r0)·v >= 0, and likewise for the
    // others.
    f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (Vec4& p : f.planes) {
        float len = glm::length(Vec3(p));
        // Dividing d along with n makes the plane test give metres; a zero normal is left alone.
        if (len > 0.f) p /= len;
    }
    return f;
}

bool Frustum::contains(const Vec3& point) const {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), point) + p.w < 0.f) return false;
    return true;
}

bool Frustum::intersects(const Bounds& box) const {
    if (box.empty) return false;
    for (const Vec4& p : planes) {
        // The corner furthest along the plane's normal.
        Vec3 far(p.x >= 0.f ? box.max.x : box.min.x, p.y >= 0.f ? box.max.y : box.min.y,
                 p.z >= 0.f ? box.max.z : box.min.z);
        if (glm::dot(Vec3(p), far) + p.w < 0.f) return false;
    }
    return true;
}

}  // namespace tq::render
