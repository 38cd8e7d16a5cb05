#pragma once
// Builds one level entry (level_data.h) as a place: its ground with the
// quarry's pit, the river and the ridges, its trees, bushes and rocks, its
// water, light, fog and weather, and its animals. One builder for every
// level: a new level is a new entry of the file, never new code here.

#include <vector>

#include "content/level_data.h"
#include "platform/engine/heightmap.h"
#include "platform/engine/math.h"

namespace tq {
class AI;
class Engine;
class Transform;
}  // namespace tq

namespace tq::content {

// The ground's height at (x, z), metres, before it is sampled into a grid.
float levelHeight(const LevelEntry& entry, float x, float z);
// The entry's ground as a grid (2 m between samples).
Heightmap levelGround(const LevelEntry& entry);
// Ground colour at a point of the entry (grass, rock, snow, mud), for the
// terrain mesh and the minimap.
Vec4 levelGroundColor(const LevelEntry& entry, const Vec3& centre, const Vec3& normal);

// How the entry's time of day lights the ground against noon's light, per
// channel (1: noon; dusk warm and lower, night dim and blue).
Vec3 levelLightTint(const LevelEntry& entry);

// The place: sky, sun, fog, terrain, vegetation, water and weather, all
// under `parent` (the level's Maps[N] object).
void buildLevelPlace(Engine& engine, const LevelEntry& entry, const Heightmap& ground,
                     Transform& parent);

// The entry's animals, in the order of its groups, each named after its
// species and number ("Wolf3"). Call after the roster exists.
std::vector<AI*> buildLevelAnimals(Engine& engine, const LevelEntry& entry,
                                   const Heightmap& ground);

// Where the player stands at the start, on the ground.
Vec3 levelStart(const LevelEntry& entry, const Heightmap& ground);

}  // namespace tq::content
