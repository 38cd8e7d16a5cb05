// Tiles follow Recast's tiled-mesh recipe: rasterize the triangles touching
// a tile plus a border, filter, erode by the agent radius, partition with the
// watershed, trace contours, build polygons and their height detail.
#include "platform/nav/nav_bake.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

namespace tq::nav {

namespace {

// Format of the data we hash and cache; bump when the bake changes.
constexpr std::uint64_t kFormatVersion = 5;
// Set on walkable polygons; the others get 0, which matches no include flag of a Detour query
// filter.
constexpr unsigned short kWalkFlag = 1;

// Recast objects come from its own allocator and must go back through the matching free call.
// Holding them in unique_ptr with these deleters lets each early return in bakeTile release what
// it has built so far.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

struct Bounds {
    float min[3] = {0.f, 0.f, 0.f};
    float max[3] = {0.f, 0.f, 0.f};
};

// The tile grid that bakeTiles settles on before any thread starts; binTriangles and bakeTile only
// read it.
struct Layout {
    Bounds bounds;
    int tilesX = 0, tilesZ = 0;
    int tileCells = 64;
    float tileWidth = 0.f;
};

// Triangle indices (into geometry.tris / 3) touching each tile with its border.
std::vector<std::vector<int>> binTriangles(const BakeGeometry& g, const Layout& l, float border) {
    // One bin per tile, row by row: tile (x, z) is bin z * tilesX + x, which the worker in
    // bakeTiles turns back with % and /.
    std::vector<std::vector<int>> bins(static_cast<std::size_t>(l.tilesX * l.tilesZ));
    const int nt = static_cast<int>(g.tris.size() / 3);
    for (int t = 0; t < nt; ++t) {
        // The footprint on the ground: index 0 is x and index 1 is z, so height plays no part in
        // choosing tiles.
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; ++k) {
            const float* v =
                &g.verts[static_cast<std::size_t>(g.tris[static_cast<std::size_t>(t * 3 + k)]) * 3];
            lo[0] = std::min(lo[0], v[0]);
            hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]);
            hi[1] = std::max(hi[1], v[2]);
        }
        auto cell = [&](float x, float origin, int count) {
            // Clamped because the border reaches past the outer tiles, and because a point exactly
            // on the far bound floors to `count`.
            return std::clamp(static_cast<int>(std::floor((x - origin) / l.tileWidth)), 0,
                              count - 1);
        };
        // With tiles 10 wide starting at 0 and a border of 1, a triangle from x = 10.5 to 12
        // widens to 9.5 to 13 and goes into tiles 0 and 1.
        int x0 = cell(lo[0] - border, l.bounds.min[0], l.tilesX);
        int x1 = cell(hi[0] + border, l.bounds.min[0], l.tilesX);
        int z0 = cell(lo[1] - border, l.bounds.min[2], l.tilesZ);
        int z1 = cell(hi[1] + border, l.bounds.min[2], l.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                bins[static_cast<std::size_t>(z * l.tilesX + x)].push_back(t);
    }
    return bins;
}

// One tile's Detour data, empty when the tile holds nothing walkable.
std::vector<unsigned char> bakeTile(rcContext& ctx, const BakeGeometry& g,
                                    const std::vector<int>& bin, const Layout& l,
                                    const NavBakeSettings& s, int tx, int tz) {
    if (bin.empty()) return {};
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Height and radius round up and climb rounds down, so the voxel agent is at least as big and
    // climbs no higher than the real one. A radius of 0.6 with cells of 0.25 is 2.4 cells and
    // becomes 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas in cells: isolated regions under 64 are dropped, and those under 400 are merged into a
    // neighbour where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = l.tileCells;
    // The border lets erosion and region building see past the tile's edge, so that neighbouring
    // tiles agree along it. With a radius of 3 cells it is 6, and a 64-cell tile gets a grid of
    // 76. bakeTiles works out the same width for the bins, so change both together.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    cfg.detailSampleDist = cfg.cs * 6.f;
    cfg.detailSampleMaxError = cfg.ch;
    cfg.bmin[0] = l.bounds.min[0] + static_cast<float>(tx) * l.tileWidth -
                  static_cast<float>(cfg.borderSize) * cfg.cs;
    // Half a voxel down, so that ground lying on a voxel boundary does not
    // round up a whole voxel; levelled out again below.
    cfg.bmin[1] = l.bounds.min[1] - 0.5f * cfg.ch;
    cfg.bmin[2] = l.bounds.min[2] + static_cast<float>(tz) * l.tileWidth -
                  static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[0] = l.bounds.min[0] + static_cast<float>(tx + 1) * l.tileWidth +
                  static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[1] = l.bounds.max[1];
    cfg.bmax[2] = l.bounds.min[2] + static_cast<float>(tz + 1) * l.tileWidth +
                  static_cast<float>(cfg.borderSize) * cfg.cs;

    // 1. Rasterize the tile's triangles, walkable ones marked.
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch))
        return {};
    // Only the indices are gathered per tile; they still point into the full vertex array, which
    // is passed whole.
    std::vector<int> tris;
    tris.reserve(bin.size() * 3);
    for (int t : bin)
        for (int k = 0; k < 3; ++k) tris.push_back(g.tris[static_cast<std::size_t>(t * 3 + k)]);
    const int nv = static_cast<int>(g.verts.size() / 3);
    const int nt = static_cast<int>(bin.size());
    // Area 0 is Recast's unwalkable area; the marking call raises just the triangles within the
    // slope limit.
    std::vector<unsigned char> areas(bin.size(), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), nv, tris.data(), nt,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), nv, tris.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb))
        return {};

    // 2. Keep what an agent can stand on.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    // The low-hanging filter has to run before these two: it makes small steps walkable again, and
    // these then take out spans at drops and under low ceilings.
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    // 3. Compact, erode by the agent radius, partition into regions.
    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return {};
    // The compact form carries what the later steps need, and several tiles may be in work at
    // once, so this memory is given back early.
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return {};
    // The watershed in rcBuildRegions reads this field, which must itself be built after the
    // erosion has changed what is walkable.
    if (!rcBuildDistanceField(&ctx, *chf)) return {};
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return {};

    // 4. Contours, polygons, height detail.
    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return {};
    // Nothing walkable was left in the tile; bakeTiles leaves such empty results out of the mesh.
    if (cset->nconts == 0) return {};
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return {};
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh))
        return {};
    // Detour refers to a tile's vertices with 16-bit indices, so a tile with 65,535 or more cannot
    // be stored and comes back empty.
    if (pmesh->npolys == 0 || pmesh->nverts >= 0xffff) return {};
    // Surfaces come out rounded up to a voxel top (half a voxel high on
    // average, from the shift above), and Recast lifts detail vertices a
    // further voxel. Level both so that agents stand on the geometry.
    for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= 1.5f * cfg.ch;
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    // 5. Detour tile data.
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // These three are in world units, unlike their namesakes in cfg, which count voxels.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    // Half a voxel only, since the further voxel was added to the detail vertices alone. With
    // voxels 0.2 high, corners drop by 0.1 and detail vertices by 0.3.
    p.bmin[1] -= 0.5f * cfg.ch;  // polygon corners: the same levelling
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return {};
    // The buffer belongs to Detour's allocator, so it is copied into a vector and returned with
    // dtFree.
    std::vector<unsigned char> out(data, data + size);
    dtFree(data);
    return out;
}

// The smallest power of two that is not below v: 9 gives 16, and 1 gives 1.
int nextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// The base-2 logarithm rounded down, for v of at least 1; exact for the powers of two that
// nextPow2 returns, so 16 gives 4.
int ilog2(int v) {
    int r = 0;
    while ((1 << (r + 1)) <= v) ++r;
    return r;
}

}  // namespace

// Fixes the grid, bins the triangles, then bakes the tiles independently on several threads. Empty
// geometry gives a mesh without tiles.
TiledMesh bakeTiles(const BakeGeometry& g, const NavBakeSettings& s) {
    TiledMesh out;
    if (g.tris.empty() || g.verts.empty()) return out;
    Layout l;
    rcCalcBounds(g.verts.data(), static_cast<int>(g.verts.size() / 3), l.bounds.min, l.bounds.max);
    // Tiles grow until the tile and polygon ids fit Detour's 32-bit references.
    l.tileCells = std::max(16, s.tileSize);
    for (;;) {
        l.tileWidth = static_cast<float>(l.tileCells) * s.cellSize;
        // Geometry with no extent along an axis still gets one tile there.
        l.tilesX = std::max(
            1, static_cast<int>(std::ceil((l.bounds.max[0] - l.bounds.min[0]) / l.tileWidth)));
        l.tilesZ = std::max(
            1, static_cast<int>(std::ceil((l.bounds.max[2] - l.bounds.min[2]) / l.tileWidth)));
        // Tile and polygon ids share 22 bits, of which tiles may take 12. A grid of 100 by 50 is
        // 5000 tiles, rounded up to 8192 or 13 bits, so the tile size doubles; 50 by 25 is 1250,
        // rounded up to 2048 or 11 bits, and fits.
        if (ilog2(nextPow2(l.tilesX * l.tilesZ)) <= 12) break;
        l.tileCells *= 2;
    }
    int tileBits = ilog2(nextPow2(l.tilesX * l.tilesZ));
    out.maxTiles = 1 << tileBits;
    // Polygons get the bits that are left, at most 16: 11 tile bits leave 11, or 2048 polygons per
    // tile, while 3 would leave 19 and are cut to 16.
    out.maxPolys = 1 << std::min(22 - tileBits, 16);
    rcVcopy(out.origin, l.bounds.min);
    out.tileWidth = l.tileWidth;

    // The same border as in bakeTile, in world units. If it were narrower, a tile could miss
    // triangles inside its own border and its edge would no longer match its neighbour's.
    const float border = (std::ceil(s.agentRadius / s.cellSize) + 3.f) * s.cellSize;
    const auto bins = binTriangles(g, l, border);
    const int count = l.tilesX * l.tilesZ;
    // Sized before the threads start, so each tile has its own slot to write and no lock is
    // needed.
    std::vector<std::vector<unsigned char>> tiles(static_cast<std::size_t>(count));
    std::atomic<int> next{0};
    auto worker = [&] {
        // Each worker has its own context, with logging and timers turned off.
        rcContext ctx(false);
        // Workers draw the next tile from the shared counter, so one slow tile does not hold back
        // the rest. With 5 columns, tile 13 is column 3, row 2.
        for (int i = next++; i < count; i = next++)
            tiles[static_cast<std::size_t>(i)] = bakeTile(ctx, g, bins[static_cast<std::size_t>(i)],
                                                          l, s, i % l.tilesX, i / l.tilesX);
    };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    int threads = 1;  // a page without cross-origin isolation has no threads
#else
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
    int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
#endif
    threads = std::min(threads, count);
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works as well; with a single thread none is
    // started.
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    // The slots may be read only after the last worker is done. They are then gathered by index,
    // so the order of tiles does not depend on thread timing.
    for (auto& t : pool) t.join();
    for (auto& t : tiles)
        if (!t.empty()) out.tiles.push_back(std::move(t));
    return out;
}

// Covers the settings, the geometry and the format version. A new setting that affects the bake
// must be hashed here too, or two different bakes would share a key.
std::uint64_t bakeKey(const BakeGeometry& g, const NavBakeSettings& s) {
    // FNV-1a over 32-bit words: quick on big terrains and stable across runs.
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto word = [&h](std::uint32_t w) {
        h ^= w;
        h *= 0x100000001b3ull;
    };
    auto real = [&word](float f) {
        std::uint32_t w;
        // Hashes the exact bits, so even 0.0 and -0.0 give different keys.
        std::memcpy(&w, &f, sizeof w);
        word(w);
    };
    word(static_cast<std::uint32_t>(kFormatVersion));
    for (float f :
         {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight})
        real(f);
    word(static_cast<std::uint32_t>(s.tileSize));
    // The length goes in before each array, so that words moving from one array to the other
    // change what is hashed.
    word(static_cast<std::uint32_t>(g.verts.size()));
    for (float f : g.verts) real(f);
    word(static_cast<std::uint32_t>(g.tris.size()));
    for (int i : g.tris) word(static_cast<std::uint32_t>(i));
    return h;
}

}  // namespace tq::nav
