#pragma once
// The one way coins and counters grow: sums saturate at the 32-bit limits, so
// a large balance or a long run of claims never wraps around.

#include <cstdint>

#include "progress/keys.h"

namespace tq {
class ProgressStore;
}

namespace tq::progress {

// a + b, clamped to [INT32_MIN, INT32_MAX].
std::int32_t saturatingAdd(std::int32_t a, std::int64_t b);
// Adds `amount` coins to "Coins" (read with its default) and returns the new
// balance, which stops at INT32_MAX.
std::int32_t addCoins(ProgressStore& store, std::int32_t amount);
// The balance left after paying `price` from `balance`; never below 0.
std::int32_t balanceAfter(std::int32_t balance, std::int32_t price);
// Writes `key` + `by` (read with the key's default), saturating.
std::int32_t increment(ProgressStore& store, const IntKey& key, std::int32_t by = 1);

}  // namespace tq::progress
