#pragma once
// The collision world's broadphase: a bounding-volume tree over every body's
// box, answering Bullet's ray and box queries.
//
// Bullet's own tree allocates three blocks from the heap per body (its proxy
// and two tree nodes) and chases pointers through scattered nodes on every
// insertion. Here proxies come from the world's own chunked pool and nodes
// live in one array, each node holding both of its children's boxes in one
// cache line, so that joining walks one line per level and allocates nothing
// once the pool has room. Insertion picks the branch by the growth of box
// surface (the usual cost for ray queries); rebuild() rebalances all at once.
//
// Nothing reads overlapping pairs (queries walk the tree), so the pair cache
// is a null one and calculateOverlappingPairs does nothing. A box that is not
// finite keeps its body out of queries until it is finite again.
// One world's, main thread only.

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tq {

class BoundsTree final : public btBroadphaseInterface {
  public:
    BoundsTree();
    ~BoundsTree() override;
    BoundsTree(const BoundsTree&) = delete;
    BoundsTree& operator=(const BoundsTree&) = delete;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                   int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                 btBroadphaseRayCallback& callback, const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return &pairs_; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairs_; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

    // Rebuilds the whole tree balanced, top down (after a scene went in one
    // body at a time).
    void rebuild();

    // Diagnostics and tests.
    std::size_t leafCount() const { return leaves_; }
    // Levels from the root to the deepest body (0: empty, 1: one body).
    int depth() const;
    // Whether every node's boxes hold what lies below them and every link
    // runs both ways.
    bool consistent() const;

  private:
    struct Box {
        float lo[3], hi[3];
    };
    // A reference to a child: >= 0 an inner node, < 0 a leaf (~id).
    using Ref = std::int32_t;
    static constexpr Ref kNone = INT32_MIN;
    static constexpr std::int32_t kOut = -1;   // a leaf's parent when it is not in the tree
    static constexpr std::int32_t kRoot = -2;  // a leaf's parent when it is the root

    struct alignas(64) Node {
        Box box[2];
        Ref child[2];
        std::int32_t parent;  // node * 2 + slot, or kRoot
    };
    struct Leaf : btBroadphaseProxy {
        std::int32_t id = 0;
    };
    static constexpr int kChunkBits = 8;  // leaves per chunk: 256

    Leaf& leaf(std::int32_t id) const {
        return chunks_[static_cast<std::size_t>(id) >> kChunkBits]
                      [static_cast<std::size_t>(id) & ((1u << kChunkBits) - 1)];
    }
    static Box boxOf(const btBroadphaseProxy& p);
    Box boxOfRef(Ref r) const;
    static bool finite(const Box& b);
    std::int32_t newNode();
    void setParent(Ref r, std::int32_t parent);
    void insert(std::int32_t id);
    void unlink(std::int32_t id);
    void refit(std::int32_t node);
    Ref build(std::vector<std::int32_t>& ids, std::size_t lo, std::size_t hi, Box& box);
    int depthOf(Ref r) const;
    bool check(Ref r, const Box& bound, std::int32_t parent) const;

    std::vector<std::unique_ptr<Leaf[]>> chunks_;
    // Each leaf's parent (node * 2 + slot, kRoot or kOut), apart from the
    // proxies: relinking a sibling then touches this small array, not the
    // sibling's proxy.
    std::vector<std::int32_t> leafParent_;
    std::vector<std::int32_t> freeLeaves_;
    std::int32_t leafIds_ = 0;  // ids handed out so far
    std::vector<Node> nodes_;
    std::vector<std::int32_t> freeNodes_;
    Ref root_ = kNone;
    std::size_t leaves_ = 0;  // in the tree
    std::vector<Ref> stack_;  // the queries' walk, kept for its storage
    int uid_ = 0;
    btNullPairCache pairs_;
};

}  // namespace tq
