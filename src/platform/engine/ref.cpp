/*
 * Keeps the table of slots behind object handles: construction claims a slot and copies its
 * generation, destruction releases it, and alive compares a handle with what the slot holds now.
 */
#include "platform/engine/ref.h"

#include <cassert>

namespace tq {

namespace {
struct Slot {
    std::uint32_t generation = 1;
    bool used = false;
};
// Grows only; freed slots are reused with a new generation.
std::vector<Slot>& slots() {
    static std::vector<Slot> s;
    return s;
}
std::vector<std::uint32_t>& freeSlots() {
    static std::vector<std::uint32_t> f;
    return f;
}
std::int32_t nextInstanceId = 1;
}  // namespace

Object::Object() {
    auto& s = slots();
    auto& f = freeSlots();
    if (!f.empty()) {
        slot_ = f.back();
        f.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(s.size());
        s.push_back({});
    }
    s[slot_].used = true;
    generation_ = s[slot_].generation;
    instanceId_ = nextInstanceId++;
}

Object::~Object() {
    auto& s = slots();
    assert(slot_ < s.size() && s[slot_].used);
    s[slot_].used = false;
    // Outstanding handles keep the old number, so they stay dead even when the next object takes
    // this slot.
    ++s[slot_].generation;
    freeSlots().push_back(slot_);
}

bool Object::alive(std::uint32_t slot, std::uint32_t generation) {
    auto& s = slots();
    return slot < s.size() && s[slot].used && s[slot].generation == generation;
}

}  // namespace tq
