#pragma once
// Triangle meshes in the game's low-poly, flat-shaded look: every triangle
// has its own three vertices and its face normal, so lighting shows facets.
// Generators build the shapes the content is made of; the renderer uploads a
// mesh on first use and again whenever `version` changes.
//
// Winding: a triangle (a, b, c) faces the side that cross(b - a, c - a)
// points to (clockwise when seen from the front, in the y-up, z-forward,
// x-right world).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/gtc/type_precision.hpp>

#include "platform/engine/heightmap.h"
#include "platform/engine/math.h"

namespace tq::render {

// Axis-aligned box, metres.
struct Bounds {
    Vec3 min{0.f};
    Vec3 max{0.f};
    bool empty = true;

    void include(const Vec3& p);
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    // The box around this one after `m` (all eight corners transformed).
    Bounds transformed(const Mat4& m) const;
};

class Mesh {
  public:
    Mesh();

    // Three vertices per triangle; uvs and colours are empty or one per vertex.
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;      // v up
    std::vector<Vec4> colors;   // multiplies the material colour; empty = white
    // Skinned meshes: up to four joints a vertex and their weights (summing
    // to 1); both empty for a rigid mesh. Joint indices [Limit: < anim::kMaxJoints].
    std::vector<glm::u8vec4> joints;
    std::vector<Vec4> weights;
    std::uint32_t version = 0;  // bump after changing vertices

    std::size_t vertexCount() const { return positions.size(); }
    bool skinned() const { return !joints.empty() && joints.size() == positions.size(); }
    std::size_t triangleCount() const { return positions.size() / 3; }
    const Bounds& bounds() const { return bounds_; }
    // The box culling uses: a skinned mesh's grows by half its size each way,
    // room for the poses its joints put it in.
    Bounds poseBounds() const;
    void recalculateBounds();
    // Process-unique, never zero; keys the renderer's upload cache.
    std::uint64_t id() const { return id_; }

    // Appends one flat triangle (normal from the winding).
    void addTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec2& ua = {},
                     const Vec2& ub = {}, const Vec2& uc = {}, const Vec4& color = Vec4(1.f));
    // Two triangles a-b-c, a-c-d (a quad given clockwise from its front).
    void addQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                 const Vec4& color = Vec4(1.f));
    // Appends `other` moved by `transform`, tinted by `tint` (builds a tree
    // from a trunk and a crown as one mesh: one draw call).
    void append(const Mesh& other, const Mat4& transform = Mat4(1.f), const Vec4& tint = Vec4(1.f));

  private:
    Bounds bounds_;
    std::uint64_t id_;
};

// Generated shapes, centred on the origin unless said otherwise. Sizes in
// metres; `segments` around the y axis [Limit: >= 3], `rings` from pole to
// pole [Limit: >= 2].
namespace meshes {

std::shared_ptr<Mesh> box(const Vec3& size = Vec3(1.f));
std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 12, int rings = 8);
// Total height includes both caps [Limit: height >= 2 * radius].
std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2.f, int segments = 12,
                              int capRings = 3);
std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 2.f, int segments = 12);
// Base at y = -height/2, apex at +height/2.
std::shared_ptr<Mesh> cone(float radius = 0.5f, float height = 1.f, int segments = 12);
// In the xz plane facing +y, `cells` squares along each side [Limit: >= 1].
std::shared_ptr<Mesh> plane(float width = 10.f, float depth = 10.f, int cells = 1);
// The ground over a heightmap, in world coordinates of the grid (place the
// object at the origin). `color` picks a vertex colour per triangle from its
// centre and normal (grass on the flats, rock on the slopes); none = white.
using TerrainColor = std::function<Vec4(const Vec3& center, const Vec3& normal)>;
std::shared_ptr<Mesh> terrain(const Heightmap& heightmap, const TerrainColor& color = {});

}  // namespace meshes
}  // namespace tq::render
