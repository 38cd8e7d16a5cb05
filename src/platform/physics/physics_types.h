#pragma once
// Layer masks and hit records shared by every physics query.
//
// Each scene object sits on one physics layer 0..31 (GameObject::layer). A
// LayerMask has bit n set to include layer n: layers 0, 10, 11, 13 and 20
// are layerMask({0, 10, 11, 13, 20}) == 1059841. An empty mask hits nothing.

#include <cstdint>
#include <initializer_list>

#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

class Collider;
class GameObject;
class Transform;

using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr LayerMask kNoLayers = 0u;

// Layers [Limit: 0..31] as a mask.
constexpr LayerMask layerMask(std::initializer_list<int> layers) {
    LayerMask m = 0;
    for (int l : layers) m |= LayerMask{1} << l;
    return m;
}

// Whether a query hits trigger volumes. Default follows the world's
// queriesHitTriggers setting.
enum class TriggerHits { Default, Ignore, Collide };

// Queries never look farther than this, whatever maxDistance says (metres).
inline constexpr float kMaxQueryDistance = 10000.f;

struct RaycastHit {
    Vec3 point{0.f};       // world, metres
    Vec3 normal{0.f};      // world, unit length, facing the query
    float distance = 0.f;  // metres along the query's direction from its origin
    Ref<Collider> collider;

    // The collider's object and transform; null once it is gone.
    GameObject* gameObject() const;
    Transform* transform() const;
};

}  // namespace tq
