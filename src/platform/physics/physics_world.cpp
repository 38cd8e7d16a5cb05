// Contents
//   [bridge]    conversions between our maths and Bullet's
//   [shapes]    a Bullet shape per collider kind
//   [filters]   which colliders a query may hit
//   [world]     registration, pose sync, collision switching
//   [queries]   ray, all-hits ray, line, sphere
//   [mover]     capsule sweeps and depenetration for the character mover
//   [triggers]  enter / stay / exit reports
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/shape_cache.h"

namespace tq {

// --- [bridge] ----------------------------------------------------------------

namespace {

btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A usable query direction and distance, or false for bad input.
bool prepare(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
             Vec3& unit, float& distance) {
    // An infinite maxDistance passes, since only NaN is refused here, and is cut to
    // kMaxQueryDistance below. Direction (0, 0, 5) with an infinite distance becomes unit (0, 0,
    // 1) and distance 10000.
    if (mask == kNoLayers || !finite(origin) || !finite(direction) || std::isnan(maxDistance))
        return false;
    float len = glm::length(direction);
    // Both tests are written as "not greater", so a NaN fails them too. A zero direction ends
    // here, before the division that needs a length.
    if (!(len > math::kEpsilon) || !(maxDistance > 0.f)) return false;
    unit = direction / len;
    distance = std::min(maxDistance, kMaxQueryDistance);
    return true;
}

float maxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

using ColliderPair = std::pair<const Collider*, const Collider*>;
using IgnoredPairs = std::set<ColliderPair>;

// Orders the two addresses so that (a, b) and (b, a) are one entry; insert, erase and lookup must
// all go through this key.
ColliderPair pairKey(const Collider* a, const Collider* b) {
    return a < b ? ColliderPair{a, b} : ColliderPair{b, a};
}
// Runs inside query callbacks for each candidate the mover meets, so the usual empty set is
// answered without building a key.
bool isIgnored(const IgnoredPairs& pairs, const Collider* a, const Collider* b) {
    return !pairs.empty() && pairs.count(pairKey(a, b)) > 0;
}

}  // namespace

// --- [shapes] ----------------------------------------------------------------

struct PhysicsWorld::Impl {
    // One registered collider together with the data its Bullet object points at. The shape, the
    // mesh arrays and the heights must stay alive while inWorld is true, because Bullet holds
    // plain pointers to them.
    struct Body {
        Collider* collider = nullptr;             // null: free slot
        std::shared_ptr<btCollisionShape> shape;  // primitives shared through the cache
        std::unique_ptr<btTriangleIndexVertexArray> meshArray;
        std::shared_ptr<const TriangleMesh> mesh;    // kept alive for Bullet
        std::shared_ptr<const Heightmap> heightmap;  // likewise
        btCollisionObject object;
        Vec3 localCenter{0.f};  // shape origin in the object's local frame
        Vec3 pos{0.f}, scale{1.f};
        Quat rot{1.f, 0.f, 0.f, 0.f};
        // False for a collider that is registered but has no usable shape, such as an empty mesh.
        // Such a body has no broadphase proxy, so code that reads the proxy must check this first.
        bool inWorld = false;
        bool freshPose = true;  // static ones are re-posed once after joining
        // The bounds the broadphase holds: padded, so that small moves (a
        // sway, a step) stay inside them and leave the broadphase alone.
        btVector3 boundsMin{0.f, 0.f, 0.f}, boundsMax{0.f, 0.f, 0.f};
    };

    Impl() : broadphase(&noPairs), dispatcher(&config), world(&dispatcher, &broadphase, &config) {
        // Nothing reads overlapping pairs (queries walk the tree): the pair
        // cache keeps none, and joining or moving a body looks for none.
        broadphase.m_deferedcollide = true;
    }

    // Members are built in the order declared, so the pair cache exists before the broadphase that
    // takes its address, and the broadphase, configuration and dispatcher exist before the world
    // that uses them. Keep this order when adding members.
    btNullPairCache noPairs;
    btDbvtBroadphase broadphase;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btCollisionWorld world;
    ShapeCache shapes;
    // Bodies by slot (index 0 unused: "not registered"; null: free). They
    // live in chunks that never move, as Bullet holds their addresses, so a
    // collider joining takes a slot instead of a heap block of its own.
    std::vector<Body*> bodies;
    // Used as a stack: after slots 5 and 9 are freed in that order, the next collider takes 9.
    std::vector<std::uint32_t> freeSlots;
    // Raw storage for one body. The empty constructor and destructor mean that a chunk neither
    // creates nor destroys bodies; makeBody and dropBody do so one at a time.
    union Slot {
        Slot() {}
        ~Slot() {}
        Body body;
    };
    static constexpr std::size_t kChunkSlots = 64;
    std::vector<std::unique_ptr<Slot[]>> chunks;
    // Slot 130 lies in chunk 2 at position 2. Growing the outer vector moves only the pointers to
    // the chunks, so bodies already handed to Bullet keep their addresses. The caller must have
    // made room in bodies for this index.
    Body& makeBody(std::uint32_t index) {
        const std::size_t chunk = index / kChunkSlots;
        while (chunks.size() <= chunk) chunks.push_back(std::make_unique<Slot[]>(kChunkSlots));
        // Default-initialised: every member has its initialiser, so value
        // initialisation would only clear the 500-odd bytes first.
        Body* b = ::new (static_cast<void*>(&chunks[chunk][index % kChunkSlots].body)) Body;
        bodies[index] = b;
        return *b;
    }
    // The body must be out of the Bullet world before this call, since its collision object is
    // destroyed here. The storage stays in its chunk for the next collider that takes the slot.
    void dropBody(std::uint32_t index) {
        std::destroy_at(bodies[index]);
        bodies[index] = nullptr;
    }
    // Slots the step visits, each walked ascending so that work happens in
    // slot order whatever the sets hold: moving colliders, triggers, and
    // bodies that joined since the last step (static ones take one more pose
    // then). One bit a slot: joining and leaving search nothing, whatever
    // order slots are taken in, and a herd that joined needs no sorting.
    struct SlotSet {
        std::vector<std::uint64_t> words;
        void put(std::uint32_t index, bool in) {
            const std::size_t w = index >> 6;
            // Clearing a bit beyond the stored words needs no growth, as missing words read as
            // empty. Slot 70 is bit 6 of word 1.
            if (w >= words.size()) {
                if (!in) return;
                words.resize(w + 1, 0);
            }
            const std::uint64_t bit = std::uint64_t{1} << (index & 63);
            words[w] = in ? words[w] | bit : words[w] & ~bit;
        }
        std::uint64_t word(std::size_t w) const { return w < words.size() ? words[w] : 0; }
    };
    // Calls f(slot) for each slot in a or b, ascending, once each.
    template <class F>
    static void forEachIn(const SlotSet& a, const SlotSet& b, F f) {
        // Each pass takes a copy of the joined word, and bits &= bits - 1 drops its lowest set
        // bit. With slots 1 and 70 in a, and 1 and 5 in b, f sees 1, 5, 70. Changes f makes to the
        // word being walked are not seen until the next walk.
        const std::size_t n = std::max(a.words.size(), b.words.size());
        for (std::size_t w = 0; w < n; ++w)
            for (std::uint64_t bits = a.word(w) | b.word(w); bits; bits &= bits - 1)
                f(static_cast<std::uint32_t>(w * 64 +
                                             static_cast<std::size_t>(std::countr_zero(bits))));
    }
    SlotSet movers, triggers, joined;
    // Holds plain addresses, so a collider's pairs must be erased through forget before it dies;
    // otherwise a later collider at the same address would inherit them.
    IgnoredPairs ignored;
    // Counts registered colliders, including those without a usable shape.
    std::size_t live = 0;

    struct Overlap {
        Ref<Collider> trigger, other;
    };
    // The pairs found by the last reportTriggers, less those that remove has ended since. The next
    // report compares against this list to tell entry from stay and exit.
    std::vector<Overlap> overlaps;

    // Builds the body's shape for the collider's current values and scale.
    void buildShape(Body& b, const Collider& c, const Vec3& scale);

    // Tells the broadphase of the body's new pose when it left its bounds.
    void updateBounds(Body& b);

    // Files the collider's slot under what it is now (or under nothing).
    void classify(std::uint32_t index, const Collider* c) {
        // The two sets are independent: a static trigger is left out of the per-step pose sync but
        // is still tested for overlaps.
        movers.put(index, c && !c->isStatic());
        triggers.put(index, c && c->isTrigger());
    }
};

void PhysicsWorld::Impl::buildShape(Body& b, const Collider& c, const Vec3& s) {
    // The shape goes first because it may point into the arrays released after it. For a primitive
    // this gives up only this body's share. The caller must already have taken the object out of
    // the Bullet world.
    b.shape.reset();
    b.meshArray.reset();
    b.mesh.reset();
    b.heightmap.reset();
    b.localCenter = c.center();
    switch (c.kind()) {
        case Collider::Kind::Box: {
            const auto& box = static_cast<const BoxCollider&>(c);
            // The absolute value keeps a mirrored object usable: size (2, 1, 1) with scale (-1, 1,
            // 1) gives half extents (1, 0.5, 0.5).
            Vec3 half = glm::abs(box.size() * s) * 0.5f;
            b.shape = shapes.box(half);
            break;
        }
        case Collider::Kind::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            // A sphere cannot become an ellipsoid, so the largest axis wins: radius 0.5 under
            // scale (1, -3, 2) becomes 1.5.
            float k = std::max(maxAbs(s.x, s.y), std::fabs(s.z));
            b.shape = shapes.sphere(sphere.radius() * k);
            break;
        }
        case Collider::Kind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            float r = cap.radius() * maxAbs(s.x, s.z);
            // Bullet takes the length between the cap centres, not the total height. Radius 0.5
            // and height 2 give h = 1 at scale 1. Under scale (2, 1, 1) the radius is 1 and h is
            // 0, which leaves a sphere. capsuleOf repeats this formula and must change with it.
            float h = std::max(0.f, cap.height() * std::fabs(s.y) - 2.f * r);
            b.shape = shapes.capsule(r, h);
            break;
        }
        case Collider::Kind::Mesh: {
            const auto& mc = static_cast<const MeshCollider&>(c);
            const auto& m = mc.mesh();
            // Leaving without a shape is a valid result: rebuild then keeps the collider
            // registered but out of the Bullet world.
            if (!m || m->indices.size() < 3 || m->vertices.empty()) break;
            // Bullet reads the vertices and indices in place through the pointers below, so this
            // share keeps them alive even if the collider is given another mesh.
            b.mesh = m;
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(m->indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m->indices.data());
            part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
            part.m_numVertices = static_cast<int>(m->vertices.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(m->vertices.data());
            part.m_vertexStride = sizeof(Vec3);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            b.meshArray = std::make_unique<btTriangleIndexVertexArray>();
            b.meshArray->addIndexedMesh(part, PHY_INTEGER);
            auto shape = std::make_unique<btBvhTriangleMeshShape>(b.meshArray.get(), true);
            shape->setLocalScaling(toBt(s));  // rebuilds the tree when scaled
            b.shape = std::move(shape);
            break;
        }
        case Collider::Kind::Heightfield: {
            const auto& hc = static_cast<const HeightfieldCollider&>(c);
            const auto& map = hc.heightmap();
            // The height count is checked because Bullet reads columns * rows values straight from
            // the array without knowing its length.
            if (!map || map->columns < 2 || map->rows < 2 ||
                map->heights.size() < static_cast<std::size_t>(map->columns) * map->rows)
                break;
            b.heightmap = map;
            auto [lo, hi] = std::minmax_element(map->heights.begin(), map->heights.end());
            // Bullet centres the shape on the middle of this range, so the same two numbers must
            // go into the constructor and into localCenter. With heights from 2 to 10 the shape's
            // origin lies at height 6 in the grid's frame.
            float minH = *lo, maxH = *hi;
            auto shape = std::make_unique<btHeightfieldTerrainShape>(
                map->columns, map->rows, map->heights.data(), minH, maxH, 1, false);
            // The grid has a spacing of 1 inside Bullet, so the cell size enters as horizontal
            // scale, while heights are scaled by the object alone.
            shape->setLocalScaling(btVector3(map->cellSize * s.x, s.y, map->cellSize * s.z));
            shape->buildAccelerator(8);  // finer chunks: sight lines run low over hills
            // Bullet centres the grid on its bounds.
            b.localCenter +=
                map->origin + Vec3(map->width() * 0.5f, (minH + maxH) * 0.5f, map->depth() * 0.5f);
            b.shape = std::move(shape);
            break;
        }
    }
}

// --- [filters] ---------------------------------------------------------------

namespace {

// The rules shared by the ray, sweep and depenetration queries. Only the mover's queries set self
// and ignored; for the others, pairs that are switched off make no difference.
struct Filter {
    LayerMask mask = kAllLayers;
    bool triggers = true;
    const Collider* self = nullptr;         // never hit; with ignored pairs
    const IgnoredPairs* ignored = nullptr;  // pairs switched off with self

    // Returns the collider a proxy belongs to, or null when the query must pass it by. It reads
    // layer and trigger state at the time of the query, so changing either needs no update in
    // Bullet.
    const Collider* accept(const btBroadphaseProxy* proxy) const {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* c = static_cast<const Collider*>(o->getUserPointer());
        if (!c || c == self) return nullptr;
        if (!(mask & (LayerMask{1} << c->gameObject().layer()))) return nullptr;
        if (c->isTrigger() && !triggers) return nullptr;
        if (self && ignored && isIgnored(*ignored, self, c)) return nullptr;
        return c;
    }
};

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    ClosestRay(const btVector3& from, const btVector3& to, Filter f)
        : ClosestRayResultCallback(from, to), filter(f) {}
    // Bullet asks this for a proxy before it tests the exact shape, so a refused collider can
    // neither be hit nor hide one behind it.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accept(proxy) != nullptr;
    }
    Filter filter;
};

// One hit per collider (its nearest), in the order the broadphase visits them.
struct AllRayHits : btCollisionWorld::RayResultCallback {
    AllRayHits(const Vec3& o, const Vec3& d, float len, Filter f, std::vector<RaycastHit>& out)
        : origin(o), dir(d), length(len), filter(f), hits(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accept(proxy) != nullptr;
    }
    // Appends a hit or improves the last one. A mesh reported first at 12 m and then at 7 m ends
    // as a single hit at 7 m with that triangle's normal.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        float dist = r.m_hitFraction * length;
        // Some shapes report the normal in the object's own frame; it then needs the object's
        // rotation.
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A concave shape reports each triangle it crosses, one after another.
        if (o == last && !hits.empty()) {
            if (dist < hits.back().distance) {
                hits.back().distance = dist;
                hits.back().point = origin + dir * dist;
                hits.back().normal = math::normalizedOrZero(toVec(n));
            }
            return m_closestHitFraction;
        }
        // Merging compares with the previous object only, so it relies on one object's reports
        // arriving together.
        last = o;
        RaycastHit h;
        h.distance = dist;
        h.point = origin + dir * dist;
        h.normal = math::normalizedOrZero(toVec(n));
        h.collider = static_cast<Collider*>(o->getUserPointer());
        hits.push_back(h);
        m_collisionObject = o;
        return m_closestHitFraction;  // stays 1: keep going
    }
    Vec3 origin, dir;
    float length;
    Filter filter;
    std::vector<RaycastHit>& hits;
    const btCollisionObject* last = nullptr;
};

// Keeps the nearest hit of a swept shape. sphereCast skips colliders it already overlaps at the
// start; sweepBody leaves that off, so there an overlap counts as a hit at fraction 0.
struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
    ClosestSweep(const btVector3& from, const btVector3& to, Filter f, bool skipStart = false)
        : ClosestConvexResultCallback(from, to), filter(f), skipStartOverlaps(skipStart) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accept(proxy) != nullptr;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        // Bullet reports what the shape overlaps at its start as a hit at 0.
        if (skipStartOverlaps && r.m_hitFraction <= kStartOverlap) return m_closestHitFraction;
        // Returning the old fraction for a skipped overlap, as above, leaves the sweep at its
        // present length, so a real hit farther on can still be found.
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    // A share of the sweep and not a length: on a 100 m cast it stands for 1 mm.
    static constexpr btScalar kStartOverlap = 1e-5f;
    Filter filter;
    bool skipStartOverlaps;
};

}  // namespace

// --- [world] -----------------------------------------------------------------

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    return systemOf<PhysicsWorld>(engine);
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
    impl_->bodies.push_back(nullptr);  // slot 0 means "not registered"
}

// Colliders may outlive the world, so each is told that it is no longer registered. Bodies are
// destroyed by hand, after Bullet has let go of them, because the chunks do not run their
// destructors. No exit events are sent from here.
PhysicsWorld::~PhysicsWorld() {
    for (std::uint32_t i = 0; i < impl_->bodies.size(); ++i) {
        Impl::Body* b = impl_->bodies[i];
        if (!b) continue;
        if (b->inWorld) impl_->world.removeCollisionObject(&b->object);
        if (b->collider) {
            b->collider->world_ = nullptr;
            b->collider->bodyIndex_ = 0;
        }
        impl_->dropBody(i);
    }
}

std::size_t PhysicsWorld::colliderCount() const { return impl_->live; }

std::size_t PhysicsWorld::sharedShapeCount() const { return impl_->shapes.liveCount(); }

void PhysicsWorld::add(Collider& c) {
    // Enabling an already registered collider changes nothing, so one collider never holds two
    // slots.
    if (c.world_) return;
    std::uint32_t index;
    if (!impl_->freeSlots.empty()) {
        index = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(impl_->bodies.size());
        impl_->bodies.push_back(nullptr);
    }
    Impl::Body& b = impl_->makeBody(index);
    b.collider = &c;
    b.object.setUserPointer(&c);
    // rebuild returns at once unless world_ is this world, and finds the body through bodyIndex_,
    // so both must be set before the call below.
    c.world_ = this;
    c.bodyIndex_ = index;
    ++impl_->live;
    impl_->classify(index, &c);
    impl_->joined.put(index, true);
    rebuild(c);
}

// Replaces the shape and pose by taking the body out of the Bullet world and putting it back,
// which also gives it a new broadphase proxy. The slot and the overlap list are untouched, so the
// next trigger report finds what changed.
void PhysicsWorld::rebuild(Collider& c) {
    if (c.world_ != this) return;
    Impl::Body& b = *impl_->bodies[c.bodyIndex_];
    // The object must leave while its old shape still exists; buildShape releases that shape.
    if (b.inWorld) impl_->world.removeCollisionObject(&b.object);
    b.inWorld = false;
    const Transform& t = c.transform();
    // Recorded even if no shape results, so sync does not try to rebuild an empty collider on each
    // call, only when its scale changes.
    b.scale = t.lossyScale();
    impl_->buildShape(b, c, b.scale);
    if (!b.shape) return;  // nothing to collide with (empty mesh or grid)
    b.object.setCollisionShape(b.shape.get());
    b.pos = t.position();
    b.rot = t.rotation();
    b.object.setWorldTransform(btTransform(toBt(b.rot), toBt(t.transformPoint(b.localCenter))));
    // Bullet's own groups let everything through; the choice by layer is made in Filter::accept.
    impl_->world.addCollisionObject(&b.object, btBroadphaseProxy::AllFilter,
                                    btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    const btBroadphaseProxy* proxy = b.object.getBroadphaseHandle();
    // These are the bounds as Bullet made them, without our padding. The first move that leaves
    // them goes through updateBounds, which adds it.
    b.boundsMin = proxy->m_aabbMin;
    b.boundsMax = proxy->m_aabbMax;
}

void PhysicsWorld::Impl::updateBounds(Body& b) {
    btVector3 lo, hi;
    // Needs a body that is in the world, as the shape and proxy are used without a check; sync
    // returns early for the others.
    b.shape->getAabb(b.object.getWorldTransform(), lo, hi);
    // Queries test the exact shape after the broadphase, so bounds larger
    // than the shape change no answer; they only must contain it.
    bool inside = b.boundsMin.x() <= lo.x() && b.boundsMin.y() <= lo.y() &&
                  b.boundsMin.z() <= lo.z() && hi.x() <= b.boundsMax.x() &&
                  hi.y() <= b.boundsMax.y() && hi.z() <= b.boundsMax.z();
    if (inside) return;
    // A box 1 m wide is padded by 0.15 m on each side of that axis, so it can shift that far
    // before the tree is touched again. The fixed 0.05 m gives flat shapes some room too.
    const btVector3 pad = (hi - lo) * btScalar(0.1) + btVector3(0.05f, 0.05f, 0.05f);
    const btVector3 padMin = lo - pad, padMax = hi + pad;
    if (!((padMax - padMin).length2() < btScalar(1e12))) {
        // Far out or not finite: Bullet's own path takes the body out of queries.
        world.updateSingleAabb(&b.object);
        const btBroadphaseProxy* proxy = b.object.getBroadphaseHandle();
        b.boundsMin = proxy->m_aabbMin;
        b.boundsMax = proxy->m_aabbMax;
        return;
    }
    b.boundsMin = padMin;
    b.boundsMax = padMax;
    broadphase.setAabb(b.object.getBroadphaseHandle(), padMin, padMax, &dispatcher);
}

// Works in three stages: set aside the overlaps that end, unregister the collider completely, then
// tell the listeners. Listeners run last because they may add or remove colliders themselves, and
// by then the slot, sets and counters agree. A nested call for the same collider returns at the
// first line.
void PhysicsWorld::remove(Collider& c) {
    if (c.world_ != this) return;
    // Overlaps end with the collider: tell the other side while both live.
    std::vector<Impl::Overlap> ended;
    std::erase_if(impl_->overlaps, [&](const Impl::Overlap& o) {
        bool involved = o.trigger.get() == &c || o.other.get() == &c;
        if (involved) ended.push_back(o);
        return involved;
    });
    Impl::Body* slot = impl_->bodies[c.bodyIndex_];
    if (slot->inWorld) impl_->world.removeCollisionObject(&slot->object);
    impl_->dropBody(c.bodyIndex_);
    // Both sets and the joined mark are cleared before the index is handed back, so nothing of
    // this collider stays with the slot.
    impl_->classify(c.bodyIndex_, nullptr);
    impl_->joined.put(c.bodyIndex_, false);
    impl_->freeSlots.push_back(c.bodyIndex_);
    --impl_->live;
    c.world_ = nullptr;
    c.bodyIndex_ = 0;
    auto tell = [](Collider* listener, Collider* other) {
        if (!listener || !other) return;
        for (TriggerListener* l : listener->gameObject().getComponents<TriggerListener>()) {
            // TriggerListener is not itself a Component, so a cross cast finds the component to
            // ask whether it is active.
            auto* comp = dynamic_cast<Component*>(l);
            if (comp && comp->isActiveAndEnabled()) l->onTriggerExit(*other);
        }
    };
    for (const auto& o : ended) {
        tell(o.trigger.get(), o.other.get());
        tell(o.other.get(), o.trigger.get());
    }
}

// Called when a collider is destroyed, while its address is still its own. It walks the whole set,
// since the collider may stand on either side of a pair.
void PhysicsWorld::forget(const Collider& c) {
    std::erase_if(impl_->ignored, [&](const auto& p) { return p.first == &c || p.second == &c; });
}

// Affects the mover's sweeps, ground rays and depenetration. Ordinary raycasts and trigger reports
// do not consult these pairs. Neither collider needs to be registered.
void PhysicsWorld::ignoreCollision(const Collider& a, const Collider& b, bool ignore) {
    if (&a == &b) return;
    if (ignore)
        impl_->ignored.insert(pairKey(&a, &b));
    else
        impl_->ignored.erase(pairKey(&a, &b));
}

bool PhysicsWorld::collisionIgnored(const Collider& a, const Collider& b) const {
    return isIgnored(impl_->ignored, &a, &b);
}

// Brings one body up to its transform, doing as little as the change needs: nothing, a new pose,
// or a full rebuild. It does not look at the static flag, so calling it directly also moves a
// static collider.
void PhysicsWorld::sync(Collider& c) {
    if (c.world_ != this) return;
    Impl::Body& b = *impl_->bodies[c.bodyIndex_];
    const Transform& t = c.transform();
    Vec3 scale = t.lossyScale();
    // Scale is built into the shape, so a new one needs a rebuild. This comes before the inWorld
    // test so that a collider without a shape gets another try when its scale changes.
    if (scale != b.scale) {
        rebuild(c);
        return;
    }
    if (!b.inWorld) return;
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    // Compares exactly, so the smallest move is followed; updateBounds decides whether the tree
    // must hear of it.
    if (pos == b.pos && rot == b.rot) return;
    b.pos = pos;
    b.rot = rot;
    b.object.setWorldTransform(btTransform(toBt(rot), toBt(t.transformPoint(b.localCenter))));
    impl_->updateBounds(b);
}

// Unlike simulate, this visits static colliders as well, and it sends no trigger events.
void PhysicsWorld::syncTransforms() {
    for (auto& b : impl_->bodies)
        if (b && b->collider) sync(*b->collider);
}

// Only the slot's sets change. Bullet needs no update, because the filters read the trigger flag
// from the collider, and a new trigger state shows up in events at the next report.
void PhysicsWorld::reclassify(Collider& c) {
    if (c.world_ == this) impl_->classify(c.bodyIndex_, &c);
}

void PhysicsWorld::simulate(Engine&) {
    // Moving colliders and the newly joined, in slot order. A sync may
    // rebuild a body but never adds or removes one, so the sets hold.
    Impl::forEachIn(impl_->movers, impl_->joined, [&](std::uint32_t index) {
        auto& b = impl_->bodies[index];
        // A static collider is visited only through the joined set, which picks up a transform set
        // between its enabling and this step. After that it is left alone until it joins again.
        if (!b || !b->collider || (b->collider->isStatic() && !b->freshPose)) return;
        b->freshPose = false;
        sync(*b->collider);
    });
    // Only after the walk, which still reads these words; put grows the set again when the next
    // collider joins.
    impl_->joined.words.clear();
    // A small share of rebalancing in each step, where sceneLoaded does the whole tree at once.
    impl_->broadphase.m_sets[0].optimizeIncremental(1);
    // Runs after the sync, so overlaps are judged by this step's poses.
    reportTriggers();
}

void PhysicsWorld::sceneLoaded(Engine&) {
    // A whole scene went in one by one: rebalance the tree once.
    impl_->broadphase.optimize();
}

// --- [queries] ---------------------------------------------------------------

namespace {

bool hitsTriggers(TriggerHits t, bool worldDefault) {
    return t == TriggerHits::Default ? worldDefault : t == TriggerHits::Collide;
}

}  // namespace

// The direction need not be of unit length, and hit is left as it was when nothing is found.
// Bullet reports a fraction of the ray: 0.25 on a 20 m ray is a distance of 5 m.
bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                           float maxDistance, LayerMask mask, TriggerHits triggers) const {
    Vec3 dir;
    float dist;
    if (!prepare(origin, direction, maxDistance, mask, dir, dist)) return false;
    btVector3 from = toBt(origin), to = toBt(origin + dir * dist);
    ClosestRay cb(from, to, Filter{mask, hitsTriggers(triggers, queriesHitTriggers_)});
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = origin + dir * hit.distance;
    hit.normal = math::normalizedOrZero(toVec(cb.m_hitNormalWorld));
    hit.collider = static_cast<Collider*>(cb.m_collisionObject->getUserPointer());
    return true;
}

// The list is cleared even when the input is refused, so old hits never remain. Hits are not
// sorted by distance; a caller that needs the nearest first must sort them.
std::size_t PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction,
                                     std::vector<RaycastHit>& hits, float maxDistance,
                                     LayerMask mask, TriggerHits triggers) const {
    hits.clear();
    Vec3 dir;
    float dist;
    if (!prepare(origin, direction, maxDistance, mask, dir, dist)) return 0;
    AllRayHits cb(origin, dir, dist, Filter{mask, hitsTriggers(triggers, queriesHitTriggers_)},
                  hits);
    impl_->world.rayTest(toBt(origin), toBt(origin + dir * dist), cb);
    return hits.size();
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction,
                                                 float maxDistance, LayerMask mask,
                                                 TriggerHits triggers) const {
    std::vector<RaycastHit> hits;
    raycastAll(origin, direction, hits, maxDistance, mask, triggers);
    return hits;
}

bool PhysicsWorld::linecast(const Vec3& from, const Vec3& to, LayerMask mask, TriggerHits triggers,
                            RaycastHit* hit) const {
    RaycastHit h;
    // Two equal points give a zero length, which raycast refuses, so the line counts as clear. A
    // line longer than kMaxQueryDistance is tested only over its first 10000 m.
    if (!raycast(from, to - from, h, glm::length(to - from), mask, triggers)) return false;
    if (hit) *hit = h;
    return true;
}

// The distance is how far the sphere's centre travels, while the point is where its surface
// touches, so the point does not in general lie on the centre's path. Colliders already overlapped
// at the origin are not reported.
bool PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                              RaycastHit& hit, float maxDistance, LayerMask mask,
                              TriggerHits triggers) const {
    Vec3 dir;
    float dist;
    if (!(radius > 0.f) || !std::isfinite(radius)) return false;
    if (!prepare(origin, direction, maxDistance, mask, dir, dist)) return false;
    btSphereShape sphere(radius);
    btVector3 from = toBt(origin), to = toBt(origin + dir * dist);
    ClosestSweep cb(from, to, Filter{mask, hitsTriggers(triggers, queriesHitTriggers_)}, true);
    btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
    impl_->world.convexSweepTest(&sphere, a, b, cb);
    if (!cb.hasHit()) return false;
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = toVec(cb.m_hitPointWorld);
    Vec3 n = math::normalizedOrZero(toVec(cb.m_hitNormalWorld));
    // Turns the normal to face against the cast, as RaycastHit promises.
    hit.normal = glm::dot(n, dir) > 0.f ? -n : n;
    hit.collider = static_cast<Collider*>(cb.m_hitCollisionObject->getUserPointer());
    return true;
}

// --- [mover] -----------------------------------------------------------------

namespace {

// Must give the same size as buildShape does for a capsule, or the mover would sweep a different
// body from the one other queries hit.
btCapsuleShape capsuleOf(const CapsuleCollider& body) {
    Vec3 s = body.transform().lossyScale();
    float r = body.radius() * maxAbs(s.x, s.z);
    float h = std::max(0.f, body.height() * std::fabs(s.y) - 2.f * r);
    return btCapsuleShape(r, h);
}

// Places the shape as if the object stood at bodyPosition, with its present rotation and scale.
// The mover can thus try positions without touching the transform.
btTransform bodyPose(const Collider& body, const Vec3& bodyPosition) {
    const Transform& t = body.transform();
    Vec3 offset = t.rotation() * (body.center() * t.lossyScale());
    return btTransform(toBt(t.rotation()), toBt(bodyPosition + offset));
}

struct Penetration : btCollisionWorld::ContactResultCallback {
    Penetration(const btCollisionObject* s, Filter f) : self(s), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accept(proxy) != nullptr;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Bullet's distance is negative inside: -0.03 means 0.03 m deep. Contacts that only touch
        // are dropped.
        float depth = -cp.getDistance();
        if (depth <= 0.f) return 0.f;
        // The normal on B points from B towards A.
        Vec3 n = toVec(cp.m_normalWorldOnB);
        // Bullet may pass the probe as either object. When it is B, the normal points from the
        // probe to the obstacle and must be turned to push the probe out.
        if (a->getCollisionObject() != self) n = -n;
        // Keeps the deepest contact alone instead of adding them up, because several contacts with
        // one wall would push too far. CharacterMover::recover calls again to settle what remains.
        if (depth > deepest) {
            deepest = depth;
            push = n * depth;
        }
        return 0.f;
    }
    const btCollisionObject* self;
    Filter filter;
    float deepest = 0.f;
    Vec3 push{0.f};
};

}  // namespace

// Only capsules can be swept; other kinds, tiny motions and values that are not finite come back
// as no hit. Triggers, the body itself and its ignored pairs do not block.
PhysicsWorld::Sweep PhysicsWorld::sweepBody(const Collider& body, const Vec3& bodyPosition,
                                            const Vec3& motion, LayerMask mask) const {
    Sweep s;
    if (glm::length(motion) < 1e-6f || !finite(motion) || body.kind() != Collider::Kind::Capsule)
        return s;
    btCapsuleShape shape = capsuleOf(static_cast<const CapsuleCollider&>(body));
    btTransform from = bodyPose(body, bodyPosition);
    btTransform to = bodyPose(body, bodyPosition + motion);
    // The callback gets the shape's centre at both ends. The centre's offset is the same at each,
    // so the fraction found is also the fraction of motion.
    ClosestSweep cb(from.getOrigin(), to.getOrigin(), Filter{mask, false, &body, &impl_->ignored});
    impl_->world.convexSweepTest(&shape, from, to, cb, 0.f);
    if (!cb.hasHit()) return s;
    s.hit = true;
    s.fraction = cb.m_closestHitFraction;
    Vec3 n = math::normalizedOrZero(toVec(cb.m_hitNormalWorld));
    // Faces the normal against the motion, which the mover relies on when it takes an upward
    // normal as ground.
    s.normal = glm::dot(n, motion) > 0.f ? -n : n;
    s.point = toVec(cb.m_hitPointWorld);
    return s;
}

// A thin ray under the same filter as sweepBody. The mover uses it to read the surface beyond a
// step's edge, where the capsule's round bottom would report a slanted normal.
PhysicsWorld::Sweep PhysicsWorld::rayBody(const Collider& body, const Vec3& from, const Vec3& to,
                                          LayerMask mask) const {
    Sweep s;
    if (!finite(from) || !finite(to) || glm::length(to - from) < 1e-6f) return s;
    ClosestRay cb(toBt(from), toBt(to), Filter{mask, false, &body, &impl_->ignored});
    impl_->world.rayTest(toBt(from), toBt(to), cb);
    if (!cb.hasHit()) return s;
    s.hit = true;
    s.fraction = cb.m_closestHitFraction;
    s.normal = math::normalizedOrZero(toVec(cb.m_hitNormalWorld));
    s.point = toVec(cb.m_hitPointWorld);
    return s;
}

// Returns the push out of the deepest overlap at bodyPosition, or zero when there is none. One
// push may not clear every obstacle, so the caller repeats it.
Vec3 PhysicsWorld::depenetrate(const Collider& body, const Vec3& bodyPosition,
                               LayerMask mask) const {
    if (body.kind() != Collider::Kind::Capsule) return Vec3(0.f);
    btCapsuleShape shape = capsuleOf(static_cast<const CapsuleCollider&>(body));
    // A temporary object that never joins the world, so no query can meet it. The shape is
    // declared first and therefore outlives it.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(bodyPose(body, bodyPosition));
    Penetration cb(&probe, Filter{mask, false, &body, &impl_->ignored});
    impl_->world.contactTest(&probe, cb);
    return cb.push;
}

// --- [triggers] --------------------------------------------------------------

namespace {

struct TriggerContacts : btCollisionWorld::ContactResultCallback {
    explicit TriggerContacts(const btCollisionObject* t) : trigger(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* c = static_cast<const Collider*>(o->getUserPointer());
        // Other triggers and static colliders are never reported as entering, so terrain inside a
        // trigger volume causes no events.
        return c && !c->isTrigger() && !c->isStatic();
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        const btCollisionObject* o =
            a->getCollisionObject() == trigger ? b->getCollisionObject() : a->getCollisionObject();
        auto* c = static_cast<Collider*>(o->getUserPointer());
        // Bullet calls this once per contact point, and one pair of shapes can have several, so a
        // collider is added only the first time.
        if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0.f;
    }
    const btCollisionObject* trigger;
    std::vector<Collider*> found;
};

enum class TriggerEvent { Enter, Stay, Exit };

void deliver(Collider* listener, Collider* other, TriggerEvent e) {
    // Either side may have been destroyed by an earlier listener in the same report; its handle
    // then gives null.
    if (!listener || !other) return;
    for (TriggerListener* l : listener->gameObject().getComponents<TriggerListener>()) {
        auto* comp = dynamic_cast<Component*>(l);
        if (!comp || !comp->isActiveAndEnabled()) continue;
        switch (e) {
            case TriggerEvent::Enter:
                l->onTriggerEnter(*other);
                break;
            case TriggerEvent::Stay:
                l->onTriggerStay(*other);
                break;
            case TriggerEvent::Exit:
                l->onTriggerExit(*other);
                break;
        }
    }
}

}  // namespace

// Finds the present overlaps, compares them with the last list, and only then calls listeners. If
// the old list held T with A and B, and T now holds B and C, the events are stay B, enter C, exit
// A.
void PhysicsWorld::reportTriggers() {
    struct Event {
        Ref<Collider> trigger, other;
        TriggerEvent kind;
    };
    std::vector<Impl::Overlap> now;
    Impl::forEachIn(impl_->triggers, {}, [&](std::uint32_t index) {
        auto& b = impl_->bodies[index];
        if (!b || !b->collider || !b->inWorld || !b->collider->isTrigger()) return;
        TriggerContacts cb(&b->object);
        impl_->world.contactTest(&b->object, cb);
        for (Collider* o : cb.found) now.push_back({b->collider, o});
    });
    // The old list matters too: with nothing found now, earlier overlaps still need their exit
    // events.
    if (now.empty() && impl_->overlaps.empty()) return;

    auto same = [](const Impl::Overlap& x, const Impl::Overlap& y) {
        return x.trigger.get() == y.trigger.get() && x.other.get() == y.other.get();
    };
    std::vector<Event> events;
    for (const auto& o : now) {
        bool was = std::any_of(impl_->overlaps.begin(), impl_->overlaps.end(),
                               [&](const Impl::Overlap& p) { return same(p, o); });
        events.push_back({o.trigger, o.other, was ? TriggerEvent::Stay : TriggerEvent::Enter});
    }
    for (const auto& p : impl_->overlaps) {
        bool still =
            std::any_of(now.begin(), now.end(), [&](const Impl::Overlap& o) { return same(p, o); });
        if (!still) events.push_back({p.trigger, p.other, TriggerEvent::Exit});
    }
    // Stored before any listener runs, because a listener that disables a collider reaches remove,
    // which searches this list for the overlaps to end.
    impl_->overlaps = std::move(now);
    // Listeners may switch colliders off; the events hold handles.
    for (const Event& e : events) {
        // Both sides hear of each event: first the trigger's object about the collider, then the
        // collider's object about the trigger.
        deliver(e.trigger.get(), e.other.get(), e.kind);
        deliver(e.other.get(), e.trigger.get(), e.kind);
    }
}

// --- hit records ---------------------------------------------------------------

GameObject* RaycastHit::gameObject() const {
    Collider* c = collider.get();
    return c ? &c->gameObject() : nullptr;
}

Transform* RaycastHit::transform() const {
    Collider* c = collider.get();
    return c ? &c->transform() : nullptr;
}

}  // namespace tq
