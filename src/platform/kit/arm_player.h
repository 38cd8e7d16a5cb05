#pragma once
// Gives a built player its vitals and its rack of nine weapons.
//
// The weapon list (positions are what the stored "WeaponNo" selects; the
// weapon screen writes 2..8; a player who never chose carries 0, the pistol):
//
//   pos  weapon                  kind     damage  interval  mag  range  notes
//   0    .45 pistol              pistol    22      0.25 s   12   60 m
//   1    Hunting knife           melee     50      0.6 s     -    2 m   silent
//   2    MP5-class SMG           smg       16      0.08 s   30   70 m   automatic (buyable)
//   3    Pump shotgun            shotgun   14x8    0.9 s     8   35 m   8 pellets (buyable)
//   4    AK-class rifle          rifle     30      0.11 s   30  120 m   automatic (buyable)
//   5    M4-class rifle          rifle     26      0.09 s   30  130 m   automatic (buyable)
//   6    Scoped sniper rifle     sniper   110      1.4 s     5  400 m   scope zoom (buyable)
//   7    Bolt-action hunting rifle rifle   70      1.1 s     5  250 m
//   8    Double-barrel shotgun   shotgun   16x9    0.5 s     2   30 m   9 pellets

#include <array>

#include "platform/engine/math.h"
#include "platform/kit/weapon_state.h"

namespace tq {

class Engine;
class GameObject;
class PlayerVitals;
class WeaponRack;

namespace kit {

struct WeaponProfile {
    const char* name;
    WeaponState::Kind kind;
    float damage;
    int pellets;
    float fireInterval;
    bool automatic;
    int magazineSize;
    int maxReserve;
    float range;
    float spread;       // degrees, hip
    float reloadTime;   // seconds
    float recoilPitch;  // degrees
    float aimFov;       // degrees
    bool isSilent;
    bool scoped;  // first-person zoom in third person
};

extern const std::array<WeaponProfile, 9> kWeaponTable;
// The model file of the weapon at `position` in the list ("weapon_mp5" for
// data/models/weapon_mp5.glb) [Limit: 0..8].
const char* weaponModelName(std::size_t position);

// Makes one weapon object (model, muzzle flash, sound source) under `holder`,
// hidden until selected.
WeaponState& makeWeapon(Engine& engine, GameObject& holder, const WeaponProfile& profile);

struct ArmedPlayer {
    PlayerVitals* vitals = nullptr;
    WeaponRack* rack = nullptr;
};

// Adds PlayerVitals to `player` and a WeaponRack with every weapon of the
// table to `weaponHolder`, wired to each other. Call inside the scene's build
// batch (before creation) so the rack reads "WeaponNo" when the player is created.
ArmedPlayer armPlayer(Engine& engine, GameObject& player, GameObject& weaponHolder,
                      float hitPoints = 100.f);

}  // namespace kit
}  // namespace tq
