#pragma once
// Storage for engine objects. A herd of animals brings thousands of objects
// and parts of a few sizes at once; taking them from size classes carved out
// of large blocks costs a pointer bump or a pop instead of a trip through
// malloc, and keeps one animal's parts side by side. Freed storage goes back
// to its class for the next object of that size (the blocks themselves are
// kept for the process's life). Main thread only, like the object table.
// Address-sanitized builds use plain new and delete so that use after free
// is still caught.

#include <cstddef>

namespace tq::detail {

void* poolAllocate(std::size_t size);
void poolFree(void* p, std::size_t size);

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
