#pragma once
// Where a shot lands on an animal decides what it does: the kit's damage
// path asks here for each hit of the player's shot, and an animal with a
// hunt profile takes the damage of the zone the round met (head, heart and
// lungs, body, legs) for the weapon that fired it: on its posed skeleton
// when it has one, else on the species table's box layout. The hit is written on
// the profile for the kill line, the blood trail and the replay.

#include <optional>
#include <string>

#include "ai/species_craft.h"
#include "platform/kit/kit_hooks.h"

namespace tq {

class HuntProfile;

// How far from a posed animal's drawn hide a round that went through its
// collider still grazes the body, metres: fur, and slack over the low-poly
// shapes for a shot a player sees touch the outline.
inline constexpr float kGrazeMargin = 0.15f;

// The damage of `hit`; the weapon's own for anything without a profile.
// Nothing when the animal's body is posed (posed_zones.h) and the ray goes
// by all of it farther than kGrazeMargin: the round flies on past the
// collider.
std::optional<float> placeShot(const kit::ShotHit& hit);

// The nearest posed animal along a shot's ray, for the parts of its body
// its collider leaves out (a grazing head, a dead one's legs).
bool pickShot(const Vec3& origin, const Vec3& direction, float maxDistance, kit::ShotPick& out);

// Hands placeShot and pickShot to the kit (once per process; later calls
// do nothing).
void installShotPlacement();

// "Heart and lungs · 142 m · Hunting rifle", from the profile's last hit.
std::string killLine(const HuntProfile& animal);

}  // namespace tq
