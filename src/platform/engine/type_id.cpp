#include "platform/engine/type_id.h"

#include <atomic>

namespace tq::detail {

std::uint32_t newTypeId() {
    // Atomic only because function-local statics may first run on any thread.
    static std::atomic<std::uint32_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

IsA& isASlot(std::uint32_t concrete, std::uint32_t asked) {
    // Never freed: finds may still run while statics are torn down.
    static auto& table = *new std::vector<std::vector<IsA>>();
    if (concrete >= table.size()) table.resize(concrete + 1);
    std::vector<IsA>& row = table[concrete];
    if (asked >= row.size()) row.resize(asked + 1, IsA::kUnknown);
    return row[asked];
}

}  // namespace tq::detail
