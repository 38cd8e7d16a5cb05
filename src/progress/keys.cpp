/*
 * Passes a key's name and fallback to the store; its min and max are not enforced on either path.
 */
#include "progress/keys.h"

#include "platform/engine/store.h"

namespace tq::progress {

std::int32_t read(const ProgressStore& store, const IntKey& key) {
    return store.getInt(key.name, key.fallback);
}

void write(ProgressStore& store, const IntKey& key, std::int32_t value) {
    store.setInt(key.name, value);
}

}  // namespace tq::progress
