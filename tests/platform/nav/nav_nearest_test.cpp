// The quick nearest-polygon search answers exactly as Detour's own does:
// the same polygon and the same point, bit for bit, wherever the point is
// (over the mesh, on its vertices and edges, beside it, above and below it,
// under a bridge, off it altogether).
#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/nav/nav_bake.h"
#include "platform/nav/nav_nearest.h"

namespace tq::test {
namespace {

struct Box {
    float min[3], max[3];
};

void addBox(nav::BakeGeometry& g, const Box& b) {
    const int base = static_cast<int>(g.verts.size() / 3);
    for (int i = 0; i < 8; ++i)
        g.verts.insert(g.verts.end(), {(i & 1) ? b.max[0] : b.min[0], (i & 2) ? b.max[1] : b.min[1],
                                       (i & 4) ? b.max[2] : b.min[2]});
    // Outward faces, counter-clockwise seen from outside.
    const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : faces)
        g.tris.insert(g.tris.end(),
                      {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
}

// 48 m of rolling ground, rocks on it, a low deck within a step of it, and
// a bridge over it.
nav::BakeGeometry ground() {
    nav::BakeGeometry g;
    constexpr int kN = 48;
    for (int z = 0; z <= kN; ++z)
        for (int x = 0; x <= kN; ++x)
            g.verts.insert(g.verts.end(),
                           {static_cast<float>(x),
                            0.6f * std::sin(static_cast<float>(x) * 0.3f) *
                                std::cos(static_cast<float>(z) * 0.25f),
                            static_cast<float>(z)});
    for (int z = 0; z < kN; ++z)
        for (int x = 0; x < kN; ++x) {
            const int a = z * (kN + 1) + x, b = a + 1, c = a + kN + 1, d = c + 1;
            g.tris.insert(g.tris.end(), {a, c, b, b, c, d});
        }
    for (const Box& b : {Box{{6.f, -1.f, 6.f}, {8.f, 2.f, 9.f}}, Box{{30.f, -1.f, 8.f}, {31.f, 2.f, 14.f}},
                         Box{{20.f, -1.f, 30.f}, {26.f, 0.9f, 36.f}},  // a deck a step up
                         Box{{10.f, 2.4f, 18.f}, {38.f, 2.6f, 22.f}}})  // a bridge
        addBox(g, b);
    return g;
}

struct Mesh {
    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh{dtAllocNavMesh(), dtFreeNavMesh};
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query{dtAllocNavMeshQuery(),
                                                                     dtFreeNavMeshQuery};
    explicit Mesh(const nav::TiledMesh& tm) {
        dtNavMeshParams p{};
        dtVcopy(p.orig, tm.origin);
        p.tileWidth = p.tileHeight = tm.tileWidth;
        p.maxTiles = tm.maxTiles;
        p.maxPolys = tm.maxPolys;
        EXPECT_TRUE(dtStatusSucceed(mesh->init(&p)));
        for (const auto& t : tm.tiles) {
            auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.size()), DT_ALLOC_PERM));
            std::memcpy(data, t.data(), t.size());
            EXPECT_TRUE(dtStatusSucceed(
                mesh->addTile(data, static_cast<int>(t.size()), DT_TILE_FREE_DATA, 0, nullptr)));
        }
        EXPECT_TRUE(dtStatusSucceed(query->init(mesh.get(), 2048)));
    }
};

TEST(NavNearest, FindsWhatDetoursOwnSearchFinds) {
    nav::TiledMesh tm = nav::bakeTiles(ground(), NavBakeSettings{});
    ASSERT_FALSE(tm.tiles.empty());
    Mesh m(tm);
    dtQueryFilter filter;

    // Where to look from: random points near and off the ground, each
    // mesh vertex and edge middle, and each point found (where an agent
    // put on the mesh stands when it is placed again).
    std::vector<std::vector<float>> points;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-3.f, 51.f), up(-1.5f, 4.f);
    for (int i = 0; i < 6000; ++i) points.push_back({across(rng), up(rng), across(rng)});
    const dtNavMesh& mesh = *m.mesh;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            for (int k = 0; k < poly.vertCount; ++k) {
                const float* a = &tile->verts[poly.verts[k] * 3];
                const float* b = &tile->verts[poly.verts[(k + 1) % poly.vertCount] * 3];
                points.push_back({a[0], a[1], a[2]});
                points.push_back({(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f});
            }
        }
    }
    const float reaches[] = {0.05f, 0.5f, 2.f, 3.f};
    int over = 0, compared = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float r = reaches[i % 4];
        const float ext[3] = {r, i % 3 ? r : 1.5f * r, r};
        dtPolyRef want = 0;
        float wantAt[3] = {0.f, 0.f, 0.f};
        bool wantOver = false;
        ASSERT_TRUE(dtStatusSucceed(m.query->findNearestPoly(points[i].data(), ext, &filter, &want,
                                                             wantAt, &wantOver)));
        float gotAt[3] = {0.f, 0.f, 0.f};
        const dtPolyRef got = nav::nearestPoly(*m.query, filter, points[i].data(), ext, gotAt);
        ++compared;
        ASSERT_EQ(got, want) << "from " << points[i][0] << ", " << points[i][1] << ", " << points[i][2];
        if (!want) continue;
        over += wantOver ? 1 : 0;
        ASSERT_EQ(std::memcmp(gotAt, wantAt, sizeof gotAt), 0)
            << "from " << points[i][0] << ", " << points[i][1] << ", " << points[i][2];
        if (i < 6000) points.push_back({wantAt[0], wantAt[1], wantAt[2]});
    }
    // The cases that matter were there: most points over the mesh, some off it.
    EXPECT_GT(over, compared / 3);
    EXPECT_LT(over, compared);
}

TEST(NavNearest, NothingInReachIsNothing) {
    Mesh m(nav::bakeTiles(ground(), NavBakeSettings{}));
    dtQueryFilter filter;
    const float far[3] = {24.f, 30.f, 24.f}, ext[3] = {2.f, 2.f, 2.f};
    float at[3] = {-1.f, -1.f, -1.f};
    EXPECT_EQ(nav::nearestPoly(*m.query, filter, far, ext, at), 0u);
    EXPECT_EQ(at[0], -1.f);  // left alone
    const float bad[3] = {NAN, 0.f, 0.f};
    EXPECT_EQ(nav::nearestPoly(*m.query, filter, bad, ext, at), 0u);
}

}  // namespace
}  // namespace tq::test
