/*
 * Keeps the boxes of Bullet broadphase proxies in a binary tree and answers ray and box queries by
 * walking only the branches whose boxes are met. A Ref is either a node's index or the complement
 * of a proxy id (a leaf), and a node holds its two children's boxes, not its own. Links back to
 * the parent let a proxy be taken out without a search, so a moved box is unlinked, rewritten and
 * inserted again. insert and unlink bring the boxes above up to date as they go, so queries need
 * no update step first; rebuild makes a balanced tree afresh from the proxies already in it.
 */
#include "platform/physics/bounds_tree.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tq {

// --- boxes ---------------------------------------------------------------------

namespace {

template <class B>
B unite(const B& a, const B& b) {
    B r;
    for (int i = 0; i < 3; ++i) {
        r.lo[i] = std::min(a.lo[i], b.lo[i]);
        r.hi[i] = std::max(a.hi[i], b.hi[i]);
    }
    return r;
}

// Half the surface: the cost of a box to a ray that may cross it.
template <class B>
float area(const B& b) {
    float x = b.hi[0] - b.lo[0], y = b.hi[1] - b.lo[1], z = b.hi[2] - b.lo[2];
    return x * y + y * z + z * x;
}

// Touching faces count as inside, so a box contains itself. The test is negated so that a NaN
// bound gives false.
template <class B>
bool contains(const B& outer, const B& inner) {
    for (int i = 0; i < 3; ++i)
        if (!(outer.lo[i] <= inner.lo[i] && inner.hi[i] <= outer.hi[i])) return false;
    return true;
}

// Exact comparison, no tolerance: refit stops on it, and a near match would leave a stale box
// above.
template <class B>
bool same(const B& a, const B& b) {
    for (int i = 0; i < 3; ++i)
        if (a.lo[i] != b.lo[i] || a.hi[i] != b.hi[i]) return false;
    return true;
}

// Boxes that only touch overlap: 0..1 and 1..2 on an axis meet at 1.
template <class B>
bool overlaps(const B& a, const B& b) {
    for (int i = 0; i < 3; ++i)
        if (a.lo[i] > b.hi[i] || a.hi[i] < b.lo[i]) return false;
    return true;
}

}  // namespace

BoundsTree::Box BoundsTree::boxOf(const btBroadphaseProxy& p) {
    return Box{{p.m_aabbMin.x(), p.m_aabbMin.y(), p.m_aabbMin.z()},
               {p.m_aabbMax.x(), p.m_aabbMax.y(), p.m_aabbMax.z()}};
}

// A node's own bounds are not stored in it, so they are the union of its children's boxes; a
// leaf's are read from its proxy.
BoundsTree::Box BoundsTree::boxOfRef(Ref r) const {
    if (r >= 0)
        return unite(nodes_[static_cast<std::size_t>(r)].box[0],
                     nodes_[static_cast<std::size_t>(r)].box[1]);
    return boxOf(leaf(~r));
}

// Also turns away an inverted box (lo above hi); a flat one with lo equal to hi passes.
bool BoundsTree::finite(const Box& b) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(b.lo[i]) || !std::isfinite(b.hi[i]) || b.lo[i] > b.hi[i]) return false;
    return true;
}

// --- structure ---------------------------------------------------------------------

BoundsTree::BoundsTree() = default;
BoundsTree::~BoundsTree() = default;

// May move nodes_, so a Node reference taken before the call must not be used after it. A recycled
// node still has its old contents: the caller fills in both boxes, both children and the parent
// link.
std::int32_t BoundsTree::newNode() {
    if (!freeNodes_.empty()) {
        std::int32_t n = freeNodes_.back();
        freeNodes_.pop_back();
        return n;
    }
    nodes_.emplace_back();
    return static_cast<std::int32_t>(nodes_.size() - 1);
}

// A parent link packs node and side as node * 2 + side: child 1 of node 5 has link 11, and 11 >> 1
// gives 5, 11 & 1 gives 1.
void BoundsTree::setParent(Ref r, std::int32_t parent) {
    if (r >= 0)
        nodes_[static_cast<std::size_t>(r)].parent = parent;
    else
        leafParent_[static_cast<std::size_t>(~r)] = parent;
}

// The proxy must be out of the tree and its box already written. Its link is reset here, so
// inserting one still linked would leave the old leaf behind and count it twice.
void BoundsTree::insert(std::int32_t id) {
    Leaf& l = leaf(id);
    const Box b = boxOf(l);
    std::int32_t& parent = leafParent_[static_cast<std::size_t>(id)];
    parent = kOut;
    if (!finite(b)) return;  // kept out of queries
    ++leaves_;
    if (root_ == kNone) {
        root_ = ~id;
        parent = kRoot;
        return;
    }
    // Walk down to the nearest body, by the distance between box centres:
    // cheap enough per level that joining stays a handful of cache lines.
    const float c[3] = {b.lo[0] + b.hi[0], b.lo[1] + b.hi[1], b.lo[2] + b.hi[2]};
    // Compares sums lo + hi, twice the centres, which orders the same without halving. On one axis
    // a new box 2..4 (sum 6) is 4 from 0..2 (sum 2) and 6 from 5..7 (sum 12), so it goes towards
    // 0..2.
    auto distance = [&](const Box& o) {
        return std::fabs(c[0] - o.lo[0] - o.hi[0]) + std::fabs(c[1] - o.lo[1] - o.hi[1]) +
               std::fabs(c[2] - o.lo[2] - o.hi[2]);
    };
    Ref at = root_;
    // Holds the box of whatever `at` refers to. Only a lone leaf needs it at the start; otherwise
    // the walk takes it from the parent's slot at each level.
    Box atBox = root_ < 0 ? boxOf(leaf(~root_)) : Box{};
    std::int32_t link = kRoot;
    while (at >= 0) {
        const Node& n = nodes_[static_cast<std::size_t>(at)];
        // Both children's lines start loading while this level decides.
        for (Ref r : n.child)
            if (r >= 0) __builtin_prefetch(&nodes_[static_cast<std::size_t>(r)]);
        const int k = distance(n.box[1]) < distance(n.box[0]) ? 1 : 0;
        link = at * 2 + k;
        atBox = n.box[k];
        at = n.child[k];
    }
    // The fresh node takes the place of the leaf reached, with that leaf as child 0 and the new
    // one as child 1. atBox is a copy, so it outlives a move of nodes_ here.
    const std::int32_t fresh = newNode();
    Node& f = nodes_[static_cast<std::size_t>(fresh)];
    f.box[0] = atBox;
    f.box[1] = b;
    f.child[0] = at;
    f.child[1] = ~id;
    f.parent = link;
    setParent(at, fresh * 2);
    leafParent_[static_cast<std::size_t>(id)] = fresh * 2 + 1;
    if (link == kRoot) {
        root_ = fresh;
        return;
    }
    Node& p = nodes_[static_cast<std::size_t>(link >> 1)];
    p.child[link & 1] = fresh;
    p.box[link & 1] = unite(atBox, b);
    // Grow the boxes above for as long as they do not hold the new one.
    std::int32_t node = link >> 1;
    // The root has no slot above it, so the climb ends there. It can end sooner: each slot already
    // held everything beneath it, so once one holds the grown box, those higher up do too.
    while (nodes_[static_cast<std::size_t>(node)].parent != kRoot) {
        const Node& n = nodes_[static_cast<std::size_t>(node)];
        const Box nb = unite(n.box[0], n.box[1]);
        const std::int32_t up = n.parent;
        Box& slot = nodes_[static_cast<std::size_t>(up >> 1)].box[up & 1];
        if (contains(slot, nb)) break;
        slot = nb;
        node = up >> 1;
    }
}

// Does nothing for a proxy that is not in the tree, such as one whose box was not finite. The
// proxy's box is not read, so it may be changed before or after.
void BoundsTree::unlink(std::int32_t id) {
    const std::int32_t link = std::exchange(leafParent_[static_cast<std::size_t>(id)], kOut);
    if (link == kOut) return;
    --leaves_;
    if (link == kRoot) {
        root_ = kNone;
        return;
    }
    // The parent goes; the sibling takes its place.
    const std::int32_t parent = link >> 1;
    const Node p = nodes_[static_cast<std::size_t>(parent)];
    const int other = 1 - (link & 1);
    // Only this index is given up; other nodes stay where they are, so their refs and links remain
    // valid.
    freeNodes_.push_back(parent);
    // The parent was the root, so the sibling becomes the root with no box above to refit. With
    // two proxies the sibling is a leaf and root_ turns negative.
    if (p.parent == kRoot) {
        root_ = p.child[other];
        setParent(root_, kRoot);
        return;
    }
    Node& g = nodes_[static_cast<std::size_t>(p.parent >> 1)];
    g.child[p.parent & 1] = p.child[other];
    g.box[p.parent & 1] = p.box[other];
    setParent(p.child[other], p.parent);
    refit(p.parent >> 1);
}

// Called after one of `node`'s own child boxes has changed. Each slot above depends only on the
// node under it, so the first one that comes out the same ends the climb.
void BoundsTree::refit(std::int32_t node) {
    // Shrink the boxes above for as long as they change.
    while (nodes_[static_cast<std::size_t>(node)].parent != kRoot) {
        const Node& n = nodes_[static_cast<std::size_t>(node)];
        const Box nb = unite(n.box[0], n.box[1]);
        const std::int32_t up = n.parent;
        Box& slot = nodes_[static_cast<std::size_t>(up >> 1)].box[up & 1];
        if (same(slot, nb)) break;
        slot = nb;
        node = up >> 1;
    }
}

// Builds a subtree over ids[lo, hi), which must not be empty, reordering that range. Returns its
// ref and puts its bounds in `box`; the caller sets the parent link of the returned ref.
BoundsTree::Ref BoundsTree::build(std::vector<std::int32_t>& ids, std::size_t lo, std::size_t hi,
                                  Box& box) {
    if (hi - lo == 1) {
        box = boxOf(leaf(ids[lo]));
        return ~ids[lo];
    }
    // Halve along the widest spread of the boxes' centres.
    float cmin[3], cmax[3];
    for (int i = 0; i < 3; ++i) cmin[i] = cmax[i] = 0.f;
    for (std::size_t k = lo; k < hi; ++k) {
        const Box b = boxOf(leaf(ids[k]));
        for (int i = 0; i < 3; ++i) {
            float c = b.lo[i] + b.hi[i];
            cmin[i] = k == lo ? c : std::min(cmin[i], c);
            cmax[i] = k == lo ? c : std::max(cmax[i], c);
        }
    }
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (cmax[i] - cmin[i] > cmax[axis] - cmin[axis]) axis = i;
    // Splitting by count keeps the depth logarithmic even when all centres coincide: 5 ids split
    // into 2 and 3. nth_element only parts the range around mid, which is all the two halves need.
    const std::size_t mid = lo + (hi - lo) / 2;
    std::nth_element(ids.begin() + static_cast<std::ptrdiff_t>(lo),
                     ids.begin() + static_cast<std::ptrdiff_t>(mid),
                     ids.begin() + static_cast<std::ptrdiff_t>(hi),
                     [&](std::int32_t a, std::int32_t b) {
                         const Leaf& la = leaf(a);
                         const Leaf& lb = leaf(b);
                         return la.m_aabbMin[axis] + la.m_aabbMax[axis] <
                                lb.m_aabbMin[axis] + lb.m_aabbMax[axis];
                     });
    // Taken before the children, so after a rebuild a node comes before its subtree in nodes_. The
    // reference to it is taken only after both recursive calls, since they add nodes.
    const std::int32_t n = newNode();
    Box b0, b1;
    const Ref c0 = build(ids, lo, mid, b0);
    const Ref c1 = build(ids, mid, hi, b1);
    Node& node = nodes_[static_cast<std::size_t>(n)];
    node.box[0] = b0;
    node.box[1] = b1;
    node.child[0] = c0;
    node.child[1] = c1;
    setParent(c0, n * 2);
    setParent(c1, n * 2 + 1);
    box = unite(b0, b1);
    return n;
}

// Proxies keep their ids and addresses; only the nodes and links are made anew. Ids with no link,
// freed or with a box that is not finite, are passed over, so leaves_ still holds.
void BoundsTree::rebuild() {
    std::vector<std::int32_t> ids;
    ids.reserve(leaves_);
    for (std::int32_t id = 0; id < leafIds_; ++id)
        if (leafParent_[static_cast<std::size_t>(id)] != kOut) ids.push_back(id);
    nodes_.clear();
    freeNodes_.clear();
    root_ = kNone;
    if (ids.empty()) return;
    // n leaves need n - 1 inner nodes, so nodes_ does not have to grow during the build.
    nodes_.reserve(ids.size());
    Box box;
    root_ = build(ids, 0, ids.size(), box);
    setParent(root_, kRoot);
}

// --- proxies ---------------------------------------------------------------------

btBroadphaseProxy* BoundsTree::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int,
                                           void* userPtr, int collisionFilterGroup,
                                           int collisionFilterMask, btDispatcher*) {
    std::int32_t id;
    if (!freeLeaves_.empty()) {
        id = freeLeaves_.back();
        freeLeaves_.pop_back();
    } else {
        // Ids run on without gaps, so leafParent_ grows in step and a new chunk is needed only
        // when an id passes the last one's end. Chunks are not moved when more are added, which
        // keeps the proxy pointers handed to Bullet valid.
        id = leafIds_++;
        leafParent_.push_back(kOut);
        if (static_cast<std::size_t>(id >> kChunkBits) >= chunks_.size())
            chunks_.push_back(std::make_unique<Leaf[]>(std::size_t{1} << kChunkBits));
    }
    Leaf& l = leaf(id);
    l.m_clientObject = userPtr;
    l.m_collisionFilterGroup = collisionFilterGroup;
    l.m_collisionFilterMask = collisionFilterMask;
    // Counts up for a recycled id as well, so a proxy in a reused slot gets a different unique id
    // from the one before it.
    l.m_uniqueId = ++uid_;
    l.m_aabbMin = aabbMin;
    l.m_aabbMax = aabbMax;
    l.id = id;
    insert(id);
    return &l;
}

// The slot goes back for reuse by a later createProxy, so the pointer must not be used, or
// destroyed again, after this.
void BoundsTree::destroyProxy(btBroadphaseProxy* proxy, btDispatcher*) {
    Leaf& l = static_cast<Leaf&>(*proxy);
    unlink(l.id);
    l.m_clientObject = nullptr;
    freeLeaves_.push_back(l.id);
}

// The new box must be in place before insert, which reads it from the proxy. A box that is not
// finite drops the proxy out of the tree; the next finite one brings it back.
void BoundsTree::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                         const btVector3& aabbMax, btDispatcher*) {
    Leaf& l = static_cast<Leaf&>(*proxy);
    unlink(l.id);
    l.m_aabbMin = aabbMin;
    l.m_aabbMax = aabbMax;
    insert(l.id);
}

void BoundsTree::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

// Covers only proxies in the tree. An empty tree gives a zero box at the origin.
void BoundsTree::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    if (root_ == kNone) {
        aabbMin = aabbMax = btVector3(0, 0, 0);
        return;
    }
    const Box b = boxOfRef(root_);
    aabbMin = btVector3(b.lo[0], b.lo[1], b.lo[2]);
    aabbMax = btVector3(b.hi[0], b.hi[1], b.hi[2]);
}

void BoundsTree::calculateOverlappingPairs(btDispatcher*) {}

// --- queries ---------------------------------------------------------------------

namespace {

// The query's walk; borrowed from the tree so that a query made from inside a
// callback gets a stack of its own.
struct Walk {
    // The tree's vector is left empty while the walk runs, so a nested query starts with an empty
    // one. Handing the buffer back keeps its capacity, sparing later queries the allocation.
    explicit Walk(std::vector<std::int32_t>& owner) : owner_(owner) { stack.swap(owner_); }
    ~Walk() {
        stack.clear();
        stack.swap(owner_);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    std::vector<std::int32_t> stack;

  private:
    std::vector<std::int32_t>& owner_;
};

}  // namespace

// The ray is read from the callback's inverse direction, signs and m_lambda_max, which must be set
// beforehand; the end point is not used. Proxies are reported in tree order, not by distance, and
// what process() returns is ignored, so it cannot end the walk.
void BoundsTree::rayTest(const btVector3& rayFrom, const btVector3&, btBroadphaseRayCallback& cb,
                         const btVector3& aabbMin, const btVector3& aabbMax) {
    if (root_ == kNone) return;
    // A swept box's bounds meet the ray where the node's, grown by it, do.
    auto crosses = [&](const Box& b) {
        // With a swept box of -0.5..0.5, a node box 4..5 becomes 3.5..5.5. For a plain ray both
        // offsets are zero and the box stays as it is.
        const btVector3 bounds[2] = {btVector3(b.lo[0], b.lo[1], b.lo[2]) - aabbMax,
                                     btVector3(b.hi[0], b.hi[1], b.hi[2]) - aabbMin};
        btScalar tmin = 1.f;
        // m_lambda_max is read afresh for each box, so a callback that shortens it makes the rest
        // of the walk skip what lies beyond.
        return btRayAabb2(rayFrom, cb.m_rayDirectionInverse, cb.m_signs, bounds, tmin, 0.f,
                          cb.m_lambda_max);
    };
    if (root_ < 0) {
        if (crosses(boxOf(leaf(~root_)))) cb.process(&leaf(~root_));
        return;
    }
    Walk walk(stack_);
    auto& stack = walk.stack;
    if (crosses(boxOfRef(root_))) stack.push_back(root_);
    while (!stack.empty()) {
        // A copy, so n stays readable for the second child if process() makes nodes_ grow. Refs
        // waiting on the stack still rely on their nodes staying in use.
        const Node n = nodes_[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        for (int k = 0; k < 2; ++k) {
            if (!crosses(n.box[k])) continue;
            if (n.child[k] >= 0)
                stack.push_back(n.child[k]);
            else
                cb.process(&leaf(~n.child[k]));
        }
    }
}

// Reports each proxy whose box overlaps or touches the query box; as in rayTest, process() cannot
// stop the walk.
void BoundsTree::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                          btBroadphaseAabbCallback& cb) {
    if (root_ == kNone) return;
    const Box q{{aabbMin.x(), aabbMin.y(), aabbMin.z()}, {aabbMax.x(), aabbMax.y(), aabbMax.z()}};
    // A lone proxy is the root itself, with no node to walk. Past this point the stack holds node
    // indices only; leaves go straight to the callback.
    if (root_ < 0) {
        if (overlaps(boxOf(leaf(~root_)), q)) cb.process(&leaf(~root_));
        return;
    }
    Walk walk(stack_);
    auto& stack = walk.stack;
    if (overlaps(boxOfRef(root_), q)) stack.push_back(root_);
    while (!stack.empty()) {
        const Node n = nodes_[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        for (int k = 0; k < 2; ++k) {
            if (!overlaps(n.box[k], q)) continue;
            if (n.child[k] >= 0)
                stack.push_back(n.child[k]);
            else
                cb.process(&leaf(~n.child[k]));
        }
    }
}

// --- diagnostics ---------------------------------------------------------------------

int BoundsTree::depthOf(Ref r) const {
    // A leaf counts as a level: one proxy gives depth 1, two give 2.
    if (r < 0) return 1;
    const Node& n = nodes_[static_cast<std::size_t>(r)];
    return 1 + std::max(depthOf(n.child[0]), depthOf(n.child[1]));
}

int BoundsTree::depth() const { return root_ == kNone ? 0 : depthOf(root_); }

// Checks that the box stored above holds what is really below and that the link back matches the
// way down: child 1 of node 3 must carry link 7. A box larger than needed passes.
bool BoundsTree::check(Ref r, const Box& bound, std::int32_t parent) const {
    if (!contains(bound, boxOfRef(r))) return false;
    if (r < 0) return leafParent_[static_cast<std::size_t>(~r)] == parent;
    const Node& n = nodes_[static_cast<std::size_t>(r)];
    return n.parent == parent && check(n.child[0], n.box[0], r * 2) &&
           check(n.child[1], n.box[1], r * 2 + 1);
}

// Besides the walk, the number of linked proxies must agree with leaves_. The root has no stored
// box, so it is checked against its own.
bool BoundsTree::consistent() const {
    if (root_ == kNone) return leaves_ == 0;
    std::size_t inTree = 0;
    for (std::int32_t id = 0; id < leafIds_; ++id)
        if (leafParent_[static_cast<std::size_t>(id)] != kOut) ++inTree;
    return inTree == leaves_ && check(root_, boxOfRef(root_), kRoot);
}

}  // namespace tq
