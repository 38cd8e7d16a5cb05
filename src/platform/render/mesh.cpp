/*
 * Builds flat-shaded triangle lists on the CPU and keeps a box around them. The sphere, capsule,
 * cylinder and cone describe a profile that lathe() revolves; box and plane lay out their own
 * corners. All of these pass through addOutward(), which settles the winding, while terrain turns
 * its triangles upward itself. Everything generated ends in Mesh::addTriangle(), which writes
 * positions, normals, uvs and colours in step and grows the bounds as it goes. Code that writes
 * `positions` directly has to call recalculateBounds() afterwards.
 */
#include "platform/render/mesh.h"

#include <atomic>
#include <cmath>
#include <numbers>

namespace tq::render {

namespace {

// Counting starts at 1, which leaves 0 free to mean no mesh. The counter is atomic, so meshes made
// on different threads still get different ids.
std::uint64_t nextMeshId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

// Follows the winding rule of mesh.h; a triangle without area gives a zero normal instead of a
// division by zero.
Vec3 faceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    return math::normalizedOrZero(glm::cross(b - a, c - a));
}

// Adds a triangle turned so that it faces away from `inside` (the generated
// solids are convex and contain it); slivers of no area are dropped.
void addOutward(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc, const Vec3& inside) {
    // The length of this cross product is twice the triangle's area. Quads that touch a pole of a
    // lathe have two corners in one place, so one of their two triangles ends here.
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-9f) return;
    // A negative dot product means the normal points back towards `inside`. Swapping two corners
    // reverses the winding, and their uvs must move with them or the texture would be sheared.
    if (glm::dot(n, (a + b + c) / 3.f - inside) < 0.f) {
        std::swap(b, c);
        std::swap(ub, uc);
    }
    m.addTriangle(a, b, c, ua, ub, uc);
}

// One corner of a lathe outline: its distance from the y axis and its height.
struct ProfilePoint {
    float radius;
    float y;
};

// Revolves a profile (bottom to top) about the y axis.
std::shared_ptr<Mesh> lathe(std::vector<ProfilePoint> profile, int segments) {
    auto mesh = std::make_shared<Mesh>();
    // sin(pi) is not quite 0: close the poles exactly, or they grow slivers.
    for (ProfilePoint& p : profile)
        if (std::abs(p.radius) < 1e-5f) p.radius = 0.f;
    // Fewer than three sides enclose no volume.
    segments = std::max(segments, 3);
    // Running length along the outline, used for v so that texture is spread by distance and not
    // by point count. A cylinder of radius 0.5 and height 2 gives 0, 0.5, 2.5, 3, so its side
    // takes v from 1/6 to 5/6.
    std::vector<float> along(profile.size(), 0.f);
    for (std::size_t i = 1; i < profile.size(); ++i)
        along[i] = along[i - 1] + std::hypot(profile[i].radius - profile[i - 1].radius,
                                             profile[i].y - profile[i - 1].y);
    // An outline of zero length would divide by zero below. The profile must hold at least one
    // point, since back() is read here.
    const float total = along.back() > 0.f ? along.back() : 1.f;
    auto at = [&](std::size_t i, int j) {
        float t =
            2.f * std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(segments);
        return Vec3(profile[i].radius * std::cos(t), profile[i].y, profile[i].radius * std::sin(t));
    };
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        float v0 = along[i] / total, v1 = along[i + 1] / total;
        // The last strip ends at j + 1 = segments, where u is 1 and not wrapped to 0; otherwise
        // the whole texture would be squeezed backwards into that strip.
        for (int j = 0; j < segments; ++j) {
            float u0 = static_cast<float>(j) / static_cast<float>(segments);
            float u1 = static_cast<float>(j + 1) / static_cast<float>(segments);
            Vec3 a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            addOutward(*mesh, a, b, c, {u0, v0}, {u1, v0}, {u1, v1}, Vec3(0.f));
            addOutward(*mesh, a, c, d, {u0, v0}, {u1, v1}, {u0, v1}, Vec3(0.f));
        }
    }
    mesh->recalculateBounds();
    return mesh;
}

}  // namespace

// The first point replaces the default zeros, so a box far from the origin does not stretch to
// include the origin.
void Bounds::include(const Vec3& p) {
    if (empty) {
        min = max = p;
        empty = false;
        return;
    }
    min = glm::min(min, p);
    max = glm::max(max, p);
}

// Bits 0, 1 and 2 of `i` choose max or min for x, y and z: i = 5 is (max.x, min.y, max.z). The
// result is again axis-aligned, so a rotated box usually comes out larger. An empty box stays
// empty and does not become a point at the translation.
Bounds Bounds::transformed(const Mat4& m) const {
    Bounds out;
    if (empty) return out;
    for (int i = 0; i < 8; ++i) {
        Vec3 corner((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
        out.include(Vec3(m * Vec4(corner, 1.f)));
    }
    return out;
}

Mesh::Mesh() : id_(nextMeshId()) {}

void Mesh::recalculateBounds() {
    bounds_ = {};
    for (const Vec3& p : positions) bounds_.include(p);
}

// The margin comes from the longest side and is applied on all axes: a box of 1 x 2 x 1 grows by 1
// each way to 3 x 4 x 3. Rigid and empty meshes get their bounds unchanged.
Bounds Mesh::poseBounds() const {
    if (!skinned() || bounds_.empty) return bounds_;
    Bounds b = bounds_;
    const float grow = 0.5f * std::max({b.size().x, b.size().y, b.size().z});
    b.min -= Vec3(grow);
    b.max += Vec3(grow);
    return b;
}

// Leaves `version` alone, so a caller that extends a mesh already drawn must bump it. The three
// vertices share one normal, which gives the facets.
void Mesh::addTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec2& ua, const Vec2& ub,
                       const Vec2& uc, const Vec4& color) {
    // Keep the optional streams one per vertex once either is in use.
    bool wantColors = !colors.empty() || color != Vec4(1.f);
    // The first coloured triangle in a white mesh fills in white for the vertices before it, so
    // colour i keeps belonging to position i.
    if (wantColors && colors.size() < positions.size()) colors.resize(positions.size(), Vec4(1.f));
    if (uvs.size() < positions.size()) uvs.resize(positions.size(), Vec2(0.f));
    Vec3 n = faceNormal(a, b, c);
    for (const Vec3* p : {&a, &b, &c}) {
        positions.push_back(*p);
        normals.push_back(n);
        bounds_.include(*p);
    }
    uvs.insert(uvs.end(), {ua, ub, uc});
    if (wantColors) colors.insert(colors.end(), 3, color);
}

// The uvs put a at the bottom left, b at the top left, c at the top right and d at the bottom
// right. Both triangles share the a-c diagonal and its uvs, so the texture runs on across it.
void Mesh::addQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec4& color) {
    addTriangle(a, b, c, {0, 0}, {0, 1}, {1, 1}, color);
    addTriangle(a, c, d, {0, 0}, {1, 1}, {1, 0}, color);
}

// `other` needs one normal per position and must be a different mesh, because its size is read
// while this one grows. Joints and weights are not carried over.
void Mesh::append(const Mesh& other, const Mat4& transform, const Vec4& tint) {
    const bool mirrored = glm::determinant(Mat4(transform)) < 0.f;
    // The inverse transpose keeps normals perpendicular under uneven scaling: with scale (2, 1, 1)
    // the normal (1, 1, 0) becomes (0.5, 1, 0) before normalizing. The transform must be
    // invertible.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    const bool wantColors = !colors.empty() || !other.colors.empty() || tint != Vec4(1.f);
    // Existing vertices are padded before the loop appends, or the new colours would land on old
    // positions.
    if (wantColors) colors.resize(positions.size(), Vec4(1.f));
    uvs.resize(positions.size(), Vec2(0.f));
    for (std::size_t t = 0; t + 2 < other.positions.size(); t += 3) {
        // A mirroring transform flips the winding; turn it back.
        const std::size_t order[3] = {t, mirrored ? t + 2 : t + 1, mirrored ? t + 1 : t + 2};
        for (std::size_t i : order) {
            Vec3 p = Vec3(transform * Vec4(other.positions[i], 1.f));
            positions.push_back(p);
            bounds_.include(p);
            normals.push_back(math::normalizedOrZero(normalMatrix * other.normals[i]));
            uvs.push_back(i < other.uvs.size() ? other.uvs[i] : Vec2(0.f));
            if (wantColors)
                colors.push_back((i < other.colors.size() ? other.colors[i] : Vec4(1.f)) * tint);
        }
    }
    // Tells the renderer to upload the mesh again.
    ++version;
}

namespace meshes {

// Each pass makes one face: `n` picks the axis and side, `u` and `v` are the other two axes. For
// size (2, 4, 6) the +x face has centre (1, 0, 0) and half edges of 2 along y and 3 along z. The
// winding comes out differently for the two sides, which addOutward() evens out.
std::shared_ptr<Mesh> box(const Vec3& size) {
    auto mesh = std::make_shared<Mesh>();
    const Vec3 h = size * 0.5f;
    const Vec3 axes[3] = {math::kRight, math::kUp, math::kForward};
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.f, 1.f}) {
            Vec3 n = axes[axis] * side;
            Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            Vec3 c = n * h, du = u * h, dv = v * h;
            Vec3 p00 = c - du - dv, p10 = c + du - dv, p11 = c + du + dv, p01 = c - du + dv;
            addOutward(*mesh, p00, p10, p11, {0, 0}, {1, 0}, {1, 1}, Vec3(0.f));
            addOutward(*mesh, p00, p11, p01, {0, 0}, {1, 1}, {0, 1}, Vec3(0.f));
        }
    }
    return mesh;
}

// `phi` climbs from the bottom pole at 0 to the top pole at pi. With two rings the outline is just
// pole, equator, pole.
std::shared_ptr<Mesh> sphere(float radius, int segments, int rings) {
    rings = std::max(rings, 2);
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= rings; ++i) {
        float phi = std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(rings);
        profile.push_back({radius * std::sin(phi), -radius * std::cos(phi)});
    }
    return lathe(profile, segments);
}

std::shared_ptr<Mesh> capsule(float radius, float height, int segments, int capRings) {
    capRings = std::max(capRings, 1);
    // Half the straight part between the caps: height 2 and radius 0.5 give 0.5, and the caps
    // reach on to 1. A height below two radii is clamped to 0 and yields a sphere.
    const float half = std::max(height * 0.5f - radius, 0.f);
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= capRings; ++i) {
        float phi =
            0.5f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(capRings);
        profile.push_back({radius * std::sin(phi), -half - radius * std::cos(phi)});
    }
    // The lower cap ended at full radius and this one starts there, so the lathe joins them with
    // the straight side. When `half` is 0 the two points coincide and that band is dropped as
    // slivers.
    for (int i = 0; i <= capRings; ++i) {
        float phi =
            0.5f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(capRings);
        profile.push_back({radius * std::cos(phi), half + radius * std::sin(phi)});
    }
    return lathe(profile, segments);
}

// The points of radius 0 at both ends close the tube with flat discs.
std::shared_ptr<Mesh> cylinder(float radius, float height, int segments) {
    const float h = height * 0.5f;
    return lathe({{0.f, -h}, {radius, -h}, {radius, h}, {0.f, h}}, segments);
}

std::shared_ptr<Mesh> cone(float radius, float height, int segments) {
    const float h = height * 0.5f;
    return lathe({{0.f, -h}, {radius, -h}, {0.f, h}}, segments);
}

std::shared_ptr<Mesh> plane(float width, float depth, int cells) {
    auto mesh = std::make_shared<Mesh>();
    cells = std::max(cells, 1);
    const float fc = static_cast<float>(cells);
    auto at = [&](int i, int j) {
        return Vec3(width * (static_cast<float>(i) / fc - 0.5f), 0.f,
                    depth * (static_cast<float>(j) / fc - 0.5f));
    };
    // A plane encloses nothing, so a point beneath it stands in for the inside and turns the faces
    // up.
    const Vec3 below(0.f, -1.f, 0.f);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            Vec2 u00(static_cast<float>(i) / fc, static_cast<float>(j) / fc);
            Vec2 u11(static_cast<float>(i + 1) / fc, static_cast<float>(j + 1) / fc);
            addOutward(*mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), u00, {u11.x, u00.y}, u11,
                       below);
            addOutward(*mesh, at(i, j), at(i + 1, j + 1), at(i, j + 1), u00, u11, {u00.x, u11.y},
                       below);
        }
    return mesh;
}

// A grid needs two points each way to form a cell; a smaller one gives an empty mesh. Each cell
// becomes two triangles of three vertices, so 3 x 3 heights make 4 cells and 24 vertices.
std::shared_ptr<Mesh> terrain(const Heightmap& hm, const TerrainColor& color) {
    auto mesh = std::make_shared<Mesh>();
    if (hm.columns < 2 || hm.rows < 2) return mesh;
    const std::size_t cells =
        static_cast<std::size_t>(hm.columns - 1) * static_cast<std::size_t>(hm.rows - 1);
    mesh->positions.reserve(cells * 6);
    mesh->normals.reserve(cells * 6);
    mesh->uvs.reserve(cells * 6);
    if (color) mesh->colors.reserve(cells * 6);
    auto at = [&](int c, int r) {
        return hm.origin + Vec3(static_cast<float>(c) * hm.cellSize, hm.at(c, r),
                                static_cast<float>(r) * hm.cellSize);
    };
    // One texture spans the whole grid; the lower limit avoids dividing by a zero width or depth.
    auto uv = [&](const Vec3& p) {
        return Vec2((p.x - hm.origin.x) / std::max(hm.width(), 1e-3f),
                    (p.z - hm.origin.z) / std::max(hm.depth(), 1e-3f));
    };
    auto add = [&](Vec3 a, Vec3 b, Vec3 c) {
        // Ground faces up: a triangle seen from above winds clockwise.
        if (glm::cross(b - a, c - a).y < 0.f) std::swap(b, c);
        Vec4 tint(1.f);
        // Called after the swap, so the callback sees a normal that points up and can judge the
        // slope by its y.
        if (color) tint = color((a + b + c) / 3.f, faceNormal(a, b, c));
        mesh->addTriangle(a, b, c, uv(a), uv(b), uv(c), tint);
    };
    for (int r = 0; r + 1 < hm.rows; ++r)
        for (int c = 0; c + 1 < hm.columns; ++c) {
            Vec3 p00 = at(c, r), p10 = at(c + 1, r), p01 = at(c, r + 1), p11 = at(c + 1, r + 1);
            // Alternate the diagonal so the facets do not line up in stripes.
            if ((r + c) % 2 == 0) {
                add(p00, p10, p11);
                add(p00, p11, p01);
            } else {
                add(p00, p10, p01);
                add(p10, p11, p01);
            }
        }
    return mesh;
}

}  // namespace meshes
}  // namespace tq::render
