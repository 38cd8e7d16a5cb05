#pragma once
// Colliders: the shapes physics queries, the character mover and trigger
// volumes see, and the static geometry the navigation bake walks on.
//
// A collider follows its object's transform (position, rotation, scale) and
// uses its object's layer and tag. It takes part while it is enabled and its
// object is active. Shape values are in the object's local frame, metres.
//
// Static colliders (terrain, rocks, buildings) must not move once enabled:
// the world skips their per-frame pose sync and the navigation bake uses
// them as walkable or blocking geometry. Mesh and heightfield colliders are
// static from construction; the others become so with setStatic(true).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/heightmap.h"
#include "platform/engine/math.h"

namespace tq {

class PhysicsWorld;

class Collider : public Component {
  public:
    enum class Kind { Box, Sphere, Capsule, Mesh, Heightfield };

    Kind kind() const { return kind_; }

    // A trigger is reported to TriggerListeners instead of blocking.
    bool isTrigger() const { return trigger_; }
    void setTrigger(bool trigger);
    bool isStatic() const { return static_; }
    void setStatic(bool isStatic);
    // Local offset of the shape's centre, metres.
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& center);

    // The shape as world-space triangles (boxes for spheres and capsules),
    // appended to `vertices` (metres) and `indices` (three per triangle).
    void appendTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const;

  protected:
    Collider(Kind kind, bool isStatic) : kind_(kind), static_(isStatic) {}
    // A shape value changed: the world rebuilds its copy.
    void shapeChanged();
    // Local-frame triangles of the shape, before the object's transform.
    virtual void localTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const = 0;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class PhysicsWorld;
    Kind kind_;
    bool trigger_ = false;
    bool static_;
    Vec3 center_{0.f};
    PhysicsWorld* world_ = nullptr;  // set while registered
    std::uint32_t bodyIndex_ = 0;    // the world's record of this collider
};

class BoxCollider final : public Collider {
  public:
    BoxCollider() : Collider(Kind::Box, false) {}
    // Full edge lengths, metres [Limit: > 0].
    const Vec3& size() const { return size_; }
    void setSize(const Vec3& size);

  protected:
    void localTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;

  private:
    Vec3 size_{1.f};
};

class SphereCollider final : public Collider {
  public:
    SphereCollider() : Collider(Kind::Sphere, false) {}
    // Metres [Limit: > 0]; scaled by the largest axis of the object's scale.
    float radius() const { return radius_; }
    void setRadius(float radius);

  protected:
    void localTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;

  private:
    float radius_ = 0.5f;
};

// Upright along the local y axis.
class CapsuleCollider final : public Collider {
  public:
    CapsuleCollider() : Collider(Kind::Capsule, false) {}
    // Metres [Limit: > 0].
    float radius() const { return radius_; }
    void setRadius(float radius);
    // Total height including both caps, metres [Limit: >= 2 * radius].
    float height() const { return height_; }
    void setHeight(float height);

  protected:
    void localTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;

  private:
    float radius_ = 0.5f;
    float height_ = 2.f;
};

struct TriangleMesh {
    std::vector<Vec3> vertices;          // local frame, metres
    std::vector<std::uint32_t> indices;  // three per triangle
};

// A fixed triangle mesh (cliffs, buildings). Always static.
class MeshCollider final : public Collider {
  public:
    explicit MeshCollider(std::shared_ptr<const TriangleMesh> mesh = {})
        : Collider(Kind::Mesh, true), mesh_(std::move(mesh)) {}
    const std::shared_ptr<const TriangleMesh>& mesh() const { return mesh_; }
    void setMesh(std::shared_ptr<const TriangleMesh> mesh);

  protected:
    void localTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;

  private:
    std::shared_ptr<const TriangleMesh> mesh_;
};

// Terrain from the shared height grid, read in the object's local frame
// (the world frame for a terrain object at the origin, as scenes place it).
// Cells split along the diagonal from (c, r + 1) to (c + 1, r). Always static.
class HeightfieldCollider final : public Collider {
  public:
    explicit HeightfieldCollider(std::shared_ptr<const Heightmap> map = {})
        : Collider(Kind::Heightfield, true), map_(std::move(map)) {}
    const std::shared_ptr<const Heightmap>& heightmap() const { return map_; }
    void setHeightmap(std::shared_ptr<const Heightmap> map);

  protected:
    void localTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;

  private:
    std::shared_ptr<const Heightmap> map_;
};

// Implemented by components that want to hear about trigger volumes. A
// trigger's own object hears about each non-static collider that enters
// it, and that collider's object hears about the trigger; both only while
// the listening component is active.
class TriggerListener {
  public:
    virtual ~TriggerListener() = default;
    virtual void onTriggerEnter(Collider& other) { (void)other; }
    // Every frame while the two overlap, after the frame of entry.
    virtual void onTriggerStay(Collider& other) { (void)other; }
    // When they stop overlapping, or either is disabled or destroyed.
    virtual void onTriggerExit(Collider& other) { (void)other; }
};

}  // namespace tq
