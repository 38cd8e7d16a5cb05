#pragma once
// Storage for engine objects and the small containers they carry. A herd of
// animals brings thousands of objects and parts of a few sizes at once;
// taking them from size classes carved out of large blocks costs a pointer
// bump or a pop instead of a trip through malloc, and keeps one animal's
// parts side by side. Freed storage goes back to its class for the next
// object of that size (the blocks themselves are kept for the process's
// life). Main thread only, like the object table. Address-sanitized builds
// use plain new and delete so that use after free is still caught.

#include <cstddef>
#include <new>
#include <vector>

namespace tq::detail {

void* poolAllocate(std::size_t size);
void poolFree(void* p, std::size_t size);

// Starts the first lines of `bytes` of storage on their way to the cache.
// Freed storage lies wherever its objects were, so taking it again from a
// free list would wait on memory for each object; a pool calls this on the
// next free storage of a class as it hands one out, as objects of one size
// tend to come in runs (a herd's parts).
inline void prefetchStorage(const void* storage, std::size_t bytes) {
    constexpr std::size_t kLine = 64;
    // The head of a large object is what its constructor writes first.
    constexpr std::size_t kMost = 512;
    const char* at = static_cast<const char*>(storage);
    for (std::size_t i = 0; i < bytes && i < kMost; i += kLine) __builtin_prefetch(at + i, 1);
}

// A standard allocator over the pools for the small containers that come
// with every object (its list of parts, a renderer's material slots, the
// roster's entry): a herd would otherwise take one trip through malloc, and
// its lock, per container.
template <class T>
struct PoolAllocator {
    static_assert(alignof(T) <= 16, "pooled storage is aligned for scalars only");
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(poolAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { poolFree(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using PooledVector = std::vector<T, PoolAllocator<T>>;

// What the pools hold for the test of their own bookkeeping: bytes handed
// out and not yet freed, and freed bytes waiting for reuse.
struct PoolFigures {
    std::size_t inUse = 0;
    std::size_t waiting = 0;
};
PoolFigures poolFigures();
// False in address-sanitized builds, where objects use plain new and delete.
bool poolsInUse();

}  // namespace tq::detail
