/*
 * Ties a collider's life as a component to its registration with the physics world, and turns its
 * shape into triangles for the navigation bake. Setters store the new value first and then ask the
 * world to rebuild or refile the collider, which happens only while it is registered. A value set
 * on a disabled collider therefore waits until onEnable adds it again. For the bake,
 * appendTriangles collects local triangles from the derived class and then moves them into world
 * space.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/physics_world.h"

namespace tq {

// --- registration ----------------------------------------------------------------

void Collider::onEnable() { PhysicsWorld::of(engine()).add(*this); }

void Collider::onDisable() {
    if (world_) world_->remove(*this);
}

// The world forgets ignored pairs here and not in onDisable, so a pair switched off survives
// disabling and enabling again. This must also run for a collider that is already unregistered,
// which is why it asks the engine for the world instead of using world_.
void Collider::onDestroy() {
    if (world_) world_->remove(*this);
    if (auto* w = engine().service<PhysicsWorld>()) w->forget(*this);
}

void Collider::shapeChanged() {
    if (world_) world_->rebuild(*this);
}

void Collider::setTrigger(bool trigger) {
    trigger_ = trigger;
    if (world_) world_->reclassify(*this);
}

void Collider::setStatic(bool isStatic) {
    if (kind_ == Kind::Mesh || kind_ == Kind::Heightfield) return;  // always static
    static_ = isStatic;
    if (world_) world_->reclassify(*this);
}

void Collider::setCenter(const Vec3& center) {
    center_ = center;
    shapeChanged();
}

namespace {
// A size that is not > 0 (NaN included) leaves the shape as it was, logged once.
bool refusedSize(const Component& c, const char* what, bool positive) {
    if (positive) return false;
    c.log().errorOnce("collider-size", std::string(what) + " of the collider on \"" +
                                           c.gameObject().name() +
                                           "\" is not > 0; the collider keeps its shape");
    return true;
}
}  // namespace

void BoxCollider::setSize(const Vec3& size) {
    // The assert stops a build that has asserts on; with NDEBUG the same test falls through to
    // refusedSize, which keeps the old size.
    assert(size.x > 0.f && size.y > 0.f && size.z > 0.f && "box sizes are > 0");
    if (refusedSize(*this, "the box size", size.x > 0.f && size.y > 0.f && size.z > 0.f)) return;
    size_ = size;
    shapeChanged();
}

void SphereCollider::setRadius(float radius) {
    assert(radius > 0.f && "sphere radius is > 0");
    if (refusedSize(*this, "the sphere radius", radius > 0.f)) return;
    radius_ = radius;
    shapeChanged();
}

void CapsuleCollider::setRadius(float radius) {
    assert(radius > 0.f && "capsule radius is > 0");
    if (refusedSize(*this, "the capsule radius", radius > 0.f)) return;
    radius_ = radius;
    shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
    assert(height > 0.f && "capsule height is > 0");
    if (refusedSize(*this, "the capsule height", height > 0.f)) return;
    height_ = height;
    shapeChanged();
}

// A null mesh is accepted: the collider stays registered but has no shape until a usable mesh
// arrives.
void MeshCollider::setMesh(std::shared_ptr<const TriangleMesh> mesh) {
    mesh_ = std::move(mesh);
    shapeChanged();
}

void HeightfieldCollider::setHeightmap(std::shared_ptr<const Heightmap> map) {
    map_ = std::move(map);
    shapeChanged();
}

// --- triangles for the navigation bake ----------------------------------------------

namespace {

// Corner i takes hi.x when bit 0 is set, hi.y for bit 1 and hi.z for bit 2, so corner 5 is (hi.x,
// lo.y, hi.z). The face table depends on this numbering.
void appendBox(const Vec3& lo, const Vec3& hi, std::vector<Vec3>& v, std::vector<int>& idx) {
    int base = static_cast<int>(v.size());
    for (int i = 0; i < 8; ++i)
        v.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    // Outward-facing (counter-clockwise seen from outside, y up).
    static constexpr int kFaces[12][3] = {
        {0, 2, 1}, {1, 2, 3},  // -z
        {4, 5, 6}, {5, 7, 6},  // +z
        {0, 1, 4}, {1, 5, 4},  // -y
        {2, 6, 3}, {3, 6, 7},  // +y
        {0, 4, 2}, {2, 4, 6},  // -x
        {1, 3, 5}, {3, 7, 5},  // +x
    };
    for (const auto& f : kFaces)
        for (int k : f) idx.push_back(base + k);
}

}  // namespace

void Collider::appendTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    // Vertices before this index belong to earlier callers and are already in world space;
    // transforming them again would misplace them.
    std::size_t first = vertices.size();
    localTriangles(vertices, indices);
    const Transform& t = transform();
    for (std::size_t i = first; i < vertices.size(); ++i)
        vertices[i] = t.transformPoint(vertices[i]);
}

void BoxCollider::localTriangles(std::vector<Vec3>& v, std::vector<int>& idx) const {
    appendBox(center() - size_ * 0.5f, center() + size_ * 0.5f, v, idx);
}

void SphereCollider::localTriangles(std::vector<Vec3>& v, std::vector<int>& idx) const {
    appendBox(center() - Vec3(radius_), center() + Vec3(radius_), v, idx);
}

void CapsuleCollider::localTriangles(std::vector<Vec3>& v, std::vector<int>& idx) const {
    // Height counts both caps, so it cannot act as less than the diameter: radius 0.5 and height
    // 0.6 give a half height of 0.5, not 0.3.
    Vec3 half(radius_, std::max(height_ * 0.5f, radius_), radius_);
    appendBox(center() - half, center() + half, v, idx);
}

void MeshCollider::localTriangles(std::vector<Vec3>& v, std::vector<int>& idx) const {
    if (!mesh_) return;
    int base = static_cast<int>(v.size());
    for (const Vec3& p : mesh_->vertices) v.push_back(p + center());
    // Indices left over after the last whole triangle are dropped: 7 indices give 2 triangles.
    for (std::size_t i = 0; i + 2 < mesh_->indices.size(); i += 3)
        for (std::size_t k = 0; k < 3; ++k)
            idx.push_back(base + static_cast<int>(mesh_->indices[i + k]));
}

void HeightfieldCollider::localTriangles(std::vector<Vec3>& v, std::vector<int>& idx) const {
    const Heightmap* m = map_.get();
    if (!m || m->columns < 2 || m->rows < 2) return;
    int base = static_cast<int>(v.size());
    for (int r = 0; r < m->rows; ++r)
        for (int c = 0; c < m->columns; ++c)
            v.push_back(center() + m->origin +
                        Vec3(static_cast<float>(c) * m->cellSize, m->at(c, r),
                             static_cast<float>(r) * m->cellSize));
    auto at = [&](int c, int r) { return base + r * m->columns + c; };
    // Same split as the collision grid; wound to face up.
    for (int r = 0; r + 1 < m->rows; ++r)
        for (int c = 0; c + 1 < m->columns; ++c) {
            // The two triangles share the edge d to b. A grid of 3 by 3 points has 4 cells and so
            // yields 8 triangles, 24 indices.
            int a = at(c, r), b = at(c + 1, r), d = at(c, r + 1), e = at(c + 1, r + 1);
            idx.insert(idx.end(), {a, d, b, b, d, e});
        }
}

}  // namespace tq
