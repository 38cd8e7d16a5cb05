/*
 * Serves small objects from free lists, one per size class, and from a bump pointer into the
 * current block. An allocation pops its class's list first and carves new storage only when that
 * list is empty; a free pushes the storage back. Since nothing records an object's size, the
 * caller must pass poolFree the size it allocated with.
 */
#include "platform/engine/object_pool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TQ_PLAIN_OBJECT_STORAGE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_PLAIN_OBJECT_STORAGE 1
#endif
#endif

namespace tq::detail {

#ifndef TQ_PLAIN_OBJECT_STORAGE
namespace {

constexpr std::size_t kGrain = 16;  // every class is aligned for any scalar
constexpr std::size_t kLargest = 1024;  // larger objects go to operator new
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kBlock = 64 * 1024;

struct FreeNode {
    FreeNode* next;
};

struct Pools {
    FreeNode* free[kClasses] = {};
    char* bump = nullptr;
    char* end = nullptr;
    PoolFigures figures;
};

// Never freed: objects may still go while statics are torn down.
Pools& pools() {
    static Pools& p = *new Pools;
    return p;
}

// Rounds up to whole grains, counted from 0: sizes 1 to 16 give class 0, 17 gives 1 and 1024 gives
// 63, the last. Size 0 would wrap around, so callers divert it first.
std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace
#endif

void* poolAllocate(std::size_t size) {
#ifdef TQ_PLAIN_OBJECT_STORAGE
    return ::operator new(size);
#else
    if (size == 0 || size > kLargest) return ::operator new(size);
    Pools& p = pools();
    const std::size_t c = classOf(size);
    const std::size_t bytes = (c + 1) * kGrain;
    p.figures.inUse += bytes;
    if (FreeNode* n = p.free[c]) {
        p.free[c] = n->next;
        if (p.free[c]) prefetchStorage(p.free[c], bytes);
        p.figures.waiting -= bytes;
        return n;
    }
    // Both pointers start null, so the first call finds no room and takes a block here.
    if (static_cast<std::size_t>(p.end - p.bump) < bytes) {
        // The rest of the old block (less than one object) is given up.
        p.bump = static_cast<char*>(::operator new(kBlock, std::align_val_t{kGrain}));
        p.end = p.bump + kBlock;
    }
    void* out = p.bump;
    p.bump += bytes;
    return out;
#endif
}

void poolFree(void* ptr, std::size_t size) {
    if (!ptr) return;
#ifdef TQ_PLAIN_OBJECT_STORAGE
    ::operator delete(ptr, size);
#else
    // Must match the test in poolAllocate, or storage would go back to the wrong place.
    if (size == 0 || size > kLargest) {
        ::operator delete(ptr, size);
        return;
    }
    Pools& p = pools();
    const std::size_t c = classOf(size);
    const std::size_t bytes = (c + 1) * kGrain;
    auto* n = static_cast<FreeNode*>(ptr);
    // The link overwrites the start of the freed object, so the list needs no memory of its own.
    n->next = p.free[c];
    p.free[c] = n;
    p.figures.inUse -= bytes;
    p.figures.waiting += bytes;
#endif
}

#ifdef TQ_PLAIN_OBJECT_STORAGE
PoolFigures poolFigures() { return {}; }
bool poolsInUse() { return false; }
#else
PoolFigures poolFigures() { return pools().figures; }
bool poolsInUse() { return true; }
#endif

}  // namespace tq::detail
