/*
 * Does its sums in 64 bits and clamps them to 32, so balances and counters stop at the limits. The
 * updating calls read a key, add to it and write the result back.
 */
#include "progress/coins.h"

#include <algorithm>
#include <limits>

#include "platform/engine/store.h"

namespace tq::progress {

std::int32_t saturatingAdd(std::int32_t a, std::int64_t b) {
    // The span hi - lo reaches from one limit to the other, so clamping b to it never changes the
    // result.
    const std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    const std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // b is clamped first so the 64-bit sum cannot overflow either.
    const std::int64_t sum = std::clamp(b, lo - hi, hi - lo) + a;
    return static_cast<std::int32_t>(std::clamp(sum, lo, hi));
}

std::int32_t addCoins(ProgressStore& store, std::int32_t amount) {
    const std::int32_t balance = saturatingAdd(read(store, kCoins), amount);
    write(store, kCoins, balance);
    return balance;
}

std::int32_t balanceAfter(std::int32_t balance, std::int32_t price) {
    // Widened before negating, as -INT32_MIN does not fit in 32 bits. Balance 300 and price 500
    // give 0, so callers must check first whether the price can be paid.
    return std::max<std::int32_t>(0, saturatingAdd(balance, -static_cast<std::int64_t>(price)));
}

std::int32_t increment(ProgressStore& store, const IntKey& key, std::int32_t by) {
    const std::int32_t v = saturatingAdd(read(store, key), by);
    write(store, key, v);
    return v;
}

}  // namespace tq::progress
