#pragma once
// Small integers for C++ types, so that finds by type index arrays instead of
// hashing type names or walking RTTI on every call. A component learns its
// concrete type's id when it is added; whether that type is-a T is worked out
// by dynamic_cast once per pair of types and remembered.
// Main thread only, like the object table.

#include <cstdint>
#include <type_traits>
#include <vector>

namespace tq {

namespace detail {
std::uint32_t newTypeId();

// Per concrete type, per asked-for type: not yet known, no, yes.
enum class IsA : std::uint8_t { kUnknown, kNo, kYes };
IsA& isASlot(std::uint32_t concrete, std::uint32_t asked);

// The answers for the first kFastTypes ids sit in one flat table read inline:
// a getComponent walks every part of an object and asks this for each.
inline constexpr std::uint32_t kFastTypes = 256;
inline IsA fastIsA[kFastTypes * kFastTypes] = {};
inline IsA& isA(std::uint32_t concrete, std::uint32_t asked) {
    if (concrete < kFastTypes && asked < kFastTypes) return fastIsA[concrete * kFastTypes + asked];
    return isASlot(concrete, asked);
}
}  // namespace detail

// 1, 2, 3... in the order types are first asked for; 0 is never handed out.
template <class T>
std::uint32_t typeId() {
    static const std::uint32_t id = detail::newTypeId();
    return id;
}

// `object` as a T, exactly as dynamic_cast<T*> answers, where `concrete` is
// the id of the object's most derived type (0: unknown, always asks RTTI).
template <class T, class Base>
T* castByTypeId(Base* object, std::uint32_t concrete) {
    using Plain = std::remove_cv_t<T>;
    if constexpr (std::is_base_of_v<Base, Plain> && !std::is_same_v<Base, Plain>) {
        if (concrete == 0) return dynamic_cast<T*>(object);
        const std::uint32_t asked = typeId<Plain>();
        if (concrete == asked) return static_cast<T*>(object);
        detail::IsA& known = detail::isA(concrete, asked);
        if (known == detail::IsA::kUnknown)
            known = dynamic_cast<T*>(object) ? detail::IsA::kYes : detail::IsA::kNo;
        return known == detail::IsA::kYes ? static_cast<T*>(object) : nullptr;
    } else {
        // The base itself, or a type beside the hierarchy (a cross cast).
        return dynamic_cast<T*>(object);
    }
}

}  // namespace tq
