/*
 * Keeps integers and texts as variants in one map shared by getters and setters. A write replaces
 * the old value whatever its type, so a key's last setter decides which getter sees it.
 */
#include "platform/engine/store.h"

namespace tq {

std::int32_t MemoryStore::getInt(std::string_view key, std::int32_t fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : fallback;
}

void MemoryStore::setInt(std::string_view key, std::int32_t value) {
    values_.insert_or_assign(std::string(key), Value(value));
}

std::string MemoryStore::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
}

void MemoryStore::setString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
}

// True for either type: after setString("n", "5"), hasKey("n") holds while getInt("n", 7) gives 7.
bool MemoryStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

}  // namespace tq
