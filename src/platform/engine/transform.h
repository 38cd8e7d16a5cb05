#pragma once
// Position, rotation and scale of a scene object within its parent.
// World values are derived from the parent chain when first read after a
// change and kept until this transform or an ancestor changes again: a move
// marks the subtree stale, and a stale transform's descendants are stale too.

#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace tq {

class GameObject;

class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    // --- hierarchy
    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world pose; otherwise the local pose stays.
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    Transform* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // Descendant by name or by path "A/B/C" (names of children, then theirs).
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform& ancestor) const;
    Transform& root();

    // --- local pose (metres, relative to the parent)
    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p) {
        localPosition_ = p;
        changed();
    }
    const Quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q) {
        localRotation_ = glm::normalize(q);
        changed();
    }
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s) {
        localScale_ = s;
        changed();
    }
    // Degrees, each in [0, 360).
    Vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vec3& d) {
        localRotation_ = math::euler(d);
        changed();
    }

    // --- world pose
    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
    void setEulerAngles(const Vec3& d) { setRotation(math::euler(d)); }
    Vec3 lossyScale() const;
    void setPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * math::kForward; }
    Vec3 up() const { return rotation() * math::kUp; }
    Vec3 right() const { return rotation() * math::kRight; }

    Mat4 localToWorldMatrix() const { return world().matrix; }
    Mat4 worldToLocalMatrix() const;
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(const Vec3& d) const;

    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
    // Rotates about a world axis through the object's position.
    void rotate(const Vec3& axis, float degrees);
    void lookAt(const Vec3& worldPoint, const Vec3& up = math::kUp);

  private:
    friend class Engine;
    struct World {
        Mat4 matrix{1.f};
        Quat rotation{1.f, 0.f, 0.f, 0.f};
        Vec3 scale{1.f};
        Mat4 inverse{1.f};
    };
    // This and every descendant not stale already.
    void changed();
    const World& world() const;

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.f};
    Quat localRotation_{1.f, 0.f, 0.f, 0.f};
    Vec3 localScale_{1.f};
    mutable World world_;
    mutable bool stale_ = true;
    mutable bool inverseStale_ = true;
};

}  // namespace tq
