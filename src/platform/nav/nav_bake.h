#pragma once
// Baking: scene geometry in, Detour tile data out. Internal to nav.

#include <cstdint>
#include <vector>

#include "platform/nav/nav_world.h"

namespace tq::nav {

struct BakeGeometry {
    std::vector<float> verts;  // x, y, z per vertex, world metres
    std::vector<int> tris;     // three vertex indices per triangle
};

// The parameters and tiles of one Detour mesh.
struct TiledMesh {
    float origin[3] = {0.f, 0.f, 0.f};
    float tileWidth = 0.f;
    int maxTiles = 1;
    int maxPolys = 1;
    std::vector<std::vector<unsigned char>> tiles;  // Detour tile data each
};

// Recast over tiles of the geometry's bounds (worker threads, one context each).
TiledMesh bakeTiles(const BakeGeometry& geometry, const NavBakeSettings& settings);

// Hash of what a bake depends on: geometry, settings, data format.
std::uint64_t bakeKey(const BakeGeometry& geometry, const NavBakeSettings& settings);

}  // namespace tq::nav
