#pragma once
// Handles for what outlives a frame. Every engine object takes a slot in one
// table with a generation; a Ref<T> remembers slot and generation and turns
// into nullptr once its object is destroyed, instead of dangling.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace tq {

class Object {
  public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }
    // Process-unique and never reused, unlike the slot: what names made from
    // an object ("Mirror Refl Camera id12 for 7") carry. Starts at 1.
    std::int32_t instanceId() const { return instanceId_; }
    // True while the object exists.
    static bool alive(std::uint32_t slot, std::uint32_t generation);

  private:
    std::uint32_t slot_;
    std::uint32_t generation_;
    std::int32_t instanceId_;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    template <class U>
    Ref(const Ref<U>& o) {
        reset(o.get());
    }

    void reset(T* p = nullptr) {
        ptr_ = p;
        if (p) {
            slot_ = p->slot();
            generation_ = p->generation();
        }
    }
    T* get() const { return ptr_ && Object::alive(slot_, generation_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Was set to an object that has since been destroyed (not merely null).
    bool expired() const { return ptr_ && !Object::alive(slot_, generation_); }
    operator T*() const { return get(); }
    Ref& operator=(T* p) {
        reset(p);
        return *this;
    }
    // One overload per pointer kind, so that none of them ties with the
    // built-in pointer comparison reached through operator T*.
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(T* p) const { return get() == p; }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

  private:
    T* ptr_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace tq
