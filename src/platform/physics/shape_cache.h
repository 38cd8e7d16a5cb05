#pragma once
// Primitive collision shapes shared between bodies of the same kind and
// dimensions. A box, sphere or capsule shape is never changed once made (a
// collider resized or rescaled is given another), so one instance serves
// every body of that size: a herd of identical animals costs one shape, not
// one each. A shape lives while a body holds it; the cache only remembers it.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/engine/math.h"

class btCollisionShape;

namespace tq {

class ShapeCache {
  public:
    ShapeCache() = default;
    ShapeCache(const ShapeCache&) = delete;
    ShapeCache& operator=(const ShapeCache&) = delete;

    // Half extents, metres (> 0).
    std::shared_ptr<btCollisionShape> box(const Vec3& halfExtents);
    std::shared_ptr<btCollisionShape> sphere(float radius);
    // Radius and the height of the cylinder between the caps, metres.
    std::shared_ptr<btCollisionShape> capsule(float radius, float height);

    // Shapes some body still holds.
    std::size_t liveCount() const;

  private:
    enum class Kind : std::uint8_t { Box, Sphere, Capsule };
    struct Key {
        Kind kind;
        std::uint32_t a, b, c;  // the dimensions' bits: equal keys, equal shapes
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    template <class Make>
    std::shared_ptr<btCollisionShape> find(const Key& key, Make make);

    std::unordered_map<Key, std::weak_ptr<btCollisionShape>, KeyHash> shapes_;
    // The entry found last: a herd asks for one shape many times over. Map
    // nodes stay put through rehashing, and a sweep keeps the entry just
    // made (it is live), so the pointer always names a present entry.
    Key lastKey_{};
    std::weak_ptr<btCollisionShape>* last_ = nullptr;
    std::size_t sweepAt_ = 64;  // forgotten shapes are dropped when the map reaches this
};

}  // namespace tq
