/*
 * Links transforms into a tree and converts between local and world poses. The local pose and the
 * parent link are the source; world setters convert through the parent into local values, then
 * call changed(). Reads recurse up the parents through world(), while invalidation recurses down
 * the children, so a write to a local value or the link needs changed() before the next world
 * read.
 */
#include "platform/engine/transform.h"

#include <algorithm>
#include <cassert>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace tq {

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    assert(parent != this && (!parent || !parent->isChildOf(*this)) && "parenting cycle");
    if (parent == this || (parent && parent->isChildOf(*this))) {
        owner_.engine().log().errorOnce(
            "parenting-cycle", "\"" + parent->owner_.name() + "\" is \"" + owner_.name() +
                                   "\" or below it, so it cannot be its parent; the object stays where it is");
        return;
    }
    if (parent == parent_) return;
    // The world pose has to be read while the old parent is still linked; afterwards the same
    // calls would answer for the new one.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    bool wasActive = owner_.activeInHierarchy();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    changed();
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.f);
        // Undoes the per-axis product in world(): world scale 6 under a parent scale of 2 gives
        // local 3. An axis where the parent's scale is 0 cannot be divided, so it takes the world
        // value.
        localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z);
        changed();
    }
    owner_.hierarchyChanged(wasActive);
}

// Each step looks at direct children and takes the first match without backtracking, so a later
// sibling of the same name is not searched. An empty path gives this transform, and "A/" the same
// as "A".
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_) {
            if (c->owner_.name() == head) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* p = parent_; p; p = p->parent_)
        if (p == &ancestor) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

void Transform::changed() {
    // Holds because world() refreshes the parent before clearing its own flag: a fresh transform
    // never sits below a stale one.
    if (stale_) return;  // its subtree is stale already
    stale_ = true;
    inverseStale_ = true;
    for (Transform* c : children_) c->changed();
}

const Transform::World& Transform::world() const {
    if (!stale_) return world_;
    // The same formulas as walking the chain on every read, so a cached
    // value is the very value a fresh walk gives.
    Mat4 local = glm::translate(Mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.f), localScale_);
    if (parent_) {
        const World& p = parent_->world();
        world_.matrix = p.matrix * local;
        // Renormalized at each level so rounding errors do not build up down a deep chain.
        world_.rotation = glm::normalize(p.rotation * localRotation_);
        world_.scale = p.scale * localScale_;
    } else {
        world_.matrix = local;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    stale_ = false;
    inverseStale_ = true;
    return world_;
}

Mat4 Transform::worldToLocalMatrix() const {
    const World& w = world();
    if (inverseStale_) {
        world_.inverse = glm::inverse(w.matrix);
        inverseStale_ = false;
    }
    return world_.inverse;
}

Vec3 Transform::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    changed();
}

Quat Transform::rotation() const { return parent_ ? world().rotation : localRotation_; }

void Transform::setRotation(const Quat& q) {
    // World rotation is parent * local, so the local one is inverse(parent) * q.
    localRotation_ =
        parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
    changed();
}

void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    setPosition(p);
    setRotation(q);
}

Vec3 Transform::lossyScale() const { return parent_ ? world().scale : localScale_; }

Vec3 Transform::transformPoint(const Vec3& p) const {
    return Vec3(localToWorldMatrix() * Vec4(p, 1.f));
}

Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    return Vec3(worldToLocalMatrix() * Vec4(p, 1.f));
}

// Undoes rotation alone, so the length of d survives whatever the scale.
Vec3 Transform::inverseTransformDirection(const Vec3& d) const {
    return glm::inverse(rotation()) * d;
}

void Transform::rotate(const Vec3& axis, float degrees) {
    // Multiplying on the left turns about the world axis; on the right it would be the object's
    // own.
    setRotation(math::angleAxis(degrees, axis) * rotation());
}

void Transform::lookAt(const Vec3& worldPoint, const Vec3& up) {
    Vec3 d = worldPoint - position();
    // A point at the object's own position gives no direction, so the rotation stays.
    if (glm::length(d) > math::kEpsilon) setRotation(math::lookRotation(d, up));
}

}  // namespace tq
