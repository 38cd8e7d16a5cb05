#pragma once
// The physics layers the kit's rays agree on. Scenes put their objects on
// these so the player's shots, the animals' sight and their strikes see the
// same world.

#include "platform/physics/physics_types.h"

namespace tq::kit {

inline constexpr int kWorldLayer = 0;    // ground, rocks, trees, buildings
inline constexpr int kNpcLayer = 10;     // animals' bodies
// The animals' search mask reaches the player only on this layer; the
// player's own rays leave out whatever layer the player's body is on.
inline constexpr int kPlayerBodyLayer = 11;
inline constexpr int kPropLayer = 13;    // targets, metal props
inline constexpr int kTerrainLayer = 20; // terrain and water surfaces

// What an animal's sight and strike rays test: world, animals, player, props.
inline constexpr LayerMask kNpcSearchMask =
    layerMask({kWorldLayer, kNpcLayer, kPlayerBodyLayer, kPropLayer, kTerrainLayer});

// Collider tags that automatic fire shoots at.
inline constexpr const char* kFleshTag = "Flesh";
inline constexpr const char* kMetalTag = "Metal";

}  // namespace tq::kit
