/*
 * Turns a primitive's kind and dimensions into a key and returns the shape still alive under it,
 * or makes a new one. box(), sphere() and capsule() each pass a key and a maker to find(), which
 * keeps one weak entry per key, a shortcut to the entry used last and a threshold for sweeping out
 * expired entries.
 */
#include "platform/physics/shape_cache.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <bit>

namespace tq {

namespace {

// Keys compare bit patterns, so 0 and -0 give two entries and a NaN still matches itself.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

std::size_t ShapeCache::KeyHash::operator()(const Key& k) const {
    std::uint64_t h = static_cast<std::uint64_t>(k.kind) * 0x9E3779B97F4A7C15ull;
    for (std::uint32_t v : {k.a, k.b, k.c}) h = (h ^ v) * 0x100000001B3ull + (h >> 29);
    return static_cast<std::size_t>(h);
}

template <class Make>
std::shared_ptr<btCollisionShape> ShapeCache::find(const Key& key, Make make) {
    // lock() gives null once the last holder is gone; the lookup below then refills the same slot.
    if (last_ && key == lastKey_)
        if (auto shape = last_->lock()) return shape;
    auto& slot = shapes_[key];
    lastKey_ = key;
    last_ = &slot;
    if (auto shape = slot.lock()) return shape;
    std::shared_ptr<btCollisionShape> shape = make();
    slot = shape;
    if (shapes_.size() >= sweepAt_) {
        std::erase_if(shapes_, [](const auto& e) { return e.second.expired(); });
        // If 50 of 64 entries are live, the next sweep waits for 100, so a large live set is not
        // rescanned at each insertion.
        sweepAt_ = std::max<std::size_t>(64, shapes_.size() * 2);
    }
    return shape;
}

std::shared_ptr<btCollisionShape> ShapeCache::box(const Vec3& h) {
    return find(Key{Kind::Box, bits(h.x), bits(h.y), bits(h.z)},
                [&] { return std::make_shared<btBoxShape>(btVector3(h.x, h.y, h.z)); });
}

std::shared_ptr<btCollisionShape> ShapeCache::sphere(float radius) {
    return find(Key{Kind::Sphere, bits(radius), 0, 0},
                [&] { return std::make_shared<btSphereShape>(radius); });
}

std::shared_ptr<btCollisionShape> ShapeCache::capsule(float radius, float height) {
    return find(Key{Kind::Capsule, bits(radius), bits(height), 0},
                [&] { return std::make_shared<btCapsuleShape>(radius, height); });
}

std::size_t ShapeCache::liveCount() const {
    return static_cast<std::size_t>(std::count_if(
        shapes_.begin(), shapes_.end(), [](const auto& e) { return !e.second.expired(); }));
}

}  // namespace tq
