#pragma once
// Settings the game hands the kit at start-up, read where the kit needs them.

#include <functional>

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

struct Hooks {
    // True while the player's auto-fire toggle is on; unset means off.
    std::function<bool()> autoFireOn;
    // The damage a hit of the player's shot deals; unset means the weapon's
    // own `damage`. The game places shots on its animals' hit zones here.
    std::function<float(const ShotHit&)> shotDamage;
};

// The process's hooks (set once by the game; tests set their own).
Hooks& hooks();

}  // namespace tq::kit
