#pragma once
// Settings the game hands the kit at start-up, read where the kit needs them.

#include <functional>
#include <optional>

#include "platform/engine/math.h"

namespace tq {
class GameObject;
class WeaponState;
}  // namespace tq

namespace tq::kit {

// One ray of a player's shot that hit an object with a damage receiver.
struct ShotHit {
    const WeaponState* weapon;
    GameObject* object;  // the collider's object that was hit
    Vec3 origin;         // world metres
    Vec3 direction;      // unit
    Vec3 point;          // world metres
    float distance;      // metres from origin to point
};

// Where along a shot's ray the game itself finds one of its objects (an
// animal's posed body, which its collider only roughly covers).
struct ShotPick {
    GameObject* object = nullptr;  // has a damage receiver in its parents
    Vec3 point{0.f};               // world metres
    float distance = 0.f;          // metres from the ray's origin
};

struct Hooks {
    // True while the player's auto-fire toggle is on; unset means off.
    std::function<bool()> autoFireOn;
    // The damage a hit of the player's shot deals; unset means the weapon's
    // own `damage`. The game places shots on its animals' hit zones here.
    // Nothing (nullopt): the round went by what is drawn of the object,
    // through its collider, and flies on to whatever lies behind.
    std::function<std::optional<float>(const ShotHit&)> shotDamage;
    // The nearest object the game tests rounds against itself along the ray
    // (origin world metres, direction unit, maxDistance metres), for parts
    // of a body its collider leaves out; false when none. Unset: colliders
    // alone. A pick nearer than the ray's first standing collider is hit,
    // its damage asked of shotDamage as for a collider's hit.
    std::function<bool(const Vec3& origin, const Vec3& direction, float maxDistance,
                       ShotPick& out)>
        shotPick;
};

// The process's hooks (set once by the game; tests set their own).
Hooks& hooks();

}  // namespace tq::kit
