#pragma once
// A still pond: a water disc in a shallow basin that mirrors the world
// round it (trees, animals, the sky), with a water volume under it.

#include "platform/engine/math.h"

namespace tq {
class Engine;
}

namespace tq::content {

struct PondShape {
    Vec3 centre;   // the ground's height there before the basin, metres
    float radius;  // of the open water, metres [Limit: > 0]
    float depth;   // of the basin's middle below the surface, metres [Limit: > 0]
};

// How far the basin lowers the ground at (x, z), metres (0 outside it).
float pondBasin(const PondShape& pond, float x, float z);
// The water, its reflection and its volume; the ground under it is the
// scene's, lowered by pondBasin.
void buildPond(Engine& engine, const PondShape& pond);

}  // namespace tq::content
