#pragma once
// Where a shot lands on an animal decides what it does: the kit's damage
// path asks here for each hit of the player's shot, and an animal with a
// hunt profile takes the damage of the zone the round met (head, heart and
// lungs, body, legs) for the weapon that fired it. The hit is written on
// the profile for the kill line, the blood trail and the replay.

#include <string>

#include "ai/species_craft.h"
#include "platform/kit/kit_hooks.h"

namespace tq {

class HuntProfile;

// The damage of `hit`; the weapon's own for anything without a profile.
float placeShot(const kit::ShotHit& hit);

// Hands placeShot to the kit (once per process; later calls do nothing).
void installShotPlacement();

// "Heart and lungs · 142 m · Hunting rifle", from the profile's last hit.
std::string killLine(const HuntProfile& animal);

}  // namespace tq
