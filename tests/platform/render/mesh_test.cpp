/*
 * Checks generated meshes by their geometry instead of by stored vertex lists. Solids go through
 * one shared helper that walks the vertices three at a time and tests area, normals and direction;
 * the same helper later judges a mesh built by a mirrored append. Planes and terrain are open
 * surfaces, so they are checked for upward normals, extent and triangle counts instead. The
 * remaining cases cover the bounds of a rotated box and mesh ids.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh.h"

namespace tq::render {
namespace {

// Every triangle of a generated solid has area, a unit normal that matches
// its winding, and faces away from the solid's centre.
void expectClosedOutward(const Mesh& m, const std::string& what) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with its own checks.
    ASSERT_GT(m.triangleCount(), 0u) << what;
    ASSERT_EQ(m.vertexCount() % 3, 0u) << what;
    ASSERT_EQ(m.normals.size(), m.vertexCount()) << what;
    ASSERT_EQ(m.uvs.size(), m.vertexCount()) << what;
    const Vec3 centre = m.bounds().center();
    for (std::size_t t = 0; t < m.vertexCount(); t += 3) {
        const Vec3 &a = m.positions[t], &b = m.positions[t + 1], &c = m.positions[t + 2];
        // The cross product's length is twice the triangle's area, and its direction follows the
        // order of the corners.
        const Vec3 winding = glm::cross(b - a, c - a);
        ASSERT_GT(glm::length(winding), 1e-7f) << what << " triangle " << t / 3 << " has no area";
        const Vec3 n = m.normals[t];
        EXPECT_NEAR(glm::length(n), 1.f, 1e-4f) << what;
        // A dot product of 0.999 allows about 2.5 degrees between the stored normal and the one
        // the winding gives.
        EXPECT_GT(glm::dot(n, glm::normalize(winding)), 0.999f)
            << what << ": normal disagrees with winding";
        // Compares the normal with the line from the centre of the bounds to the middle of the
        // triangle. This suits solids whose faces all look away from that centre; a shape with
        // hollows could fail it while being correct.
        EXPECT_GT(glm::dot(n, (a + b + c) / 3.f - centre), 0.f)
            << what << " triangle " << t / 3 << " faces inwards";
        // Flat shading: one normal for the whole triangle.
        EXPECT_EQ(m.normals[t + 1], n);
        EXPECT_EQ(m.normals[t + 2], n);
    }
}

struct SolidCase {
    const char* name;
    // A function instead of a finished mesh, so each solid is built only when its turn comes.
    std::function<std::shared_ptr<Mesh>()> make;
    Vec3 size;  // expected extent of the bounds
};

TEST(GeneratedMeshes, SolidsAreClosedFacetedAndFaceOutward) {
    const SolidCase cases[] = {
        {"box", [] { return meshes::box(Vec3(2.f, 1.f, 3.f)); }, {2.f, 1.f, 3.f}},
        {"sphere", [] { return meshes::sphere(1.f, 8, 6); }, {2.f, 2.f, 2.f}},
        {"capsule", [] { return meshes::capsule(0.5f, 3.f, 8, 2); }, {1.f, 3.f, 1.f}},
        {"cylinder", [] { return meshes::cylinder(0.5f, 2.f, 6); }, {1.f, 2.f, 1.f}},
        {"cone", [] { return meshes::cone(1.f, 2.f, 5); }, {2.f, 2.f, 2.f}},
    };
    for (const SolidCase& c : cases) {
        auto m = c.make();
        expectClosedOutward(*m, c.name);
        const Vec3 size = m->bounds().size();
        // Polygons inscribed in a circle may fall short of the radius on x/z.
        EXPECT_NEAR(size.y, c.size.y, 1e-4f) << c.name;
        EXPECT_LE(size.x, c.size.x + 1e-4f) << c.name;
        // A regular pentagon in a circle of radius 1 is about 1.81 to 1.90 wide whichever way it
        // is turned, so the five-sided cone fits between 1.6 and 2.
        EXPECT_GT(size.x, c.size.x * 0.8f) << c.name;
        EXPECT_NEAR(m->bounds().center().y, 0.f, 1e-4f) << c.name;
    }
    EXPECT_EQ(meshes::box()->triangleCount(), 12u);
    EXPECT_EQ(meshes::cylinder(0.5f, 2.f, 6)->triangleCount(), 6u * 4u);  // sides twice, two caps
}

TEST(GeneratedMeshes, PlaneFacesUpAndCoversItsSize) {
    auto m = meshes::plane(4.f, 6.f, 3);
    // Three cells along each side make 9 squares of two triangles.
    EXPECT_EQ(m->triangleCount(), 18u);
    for (const Vec3& n : m->normals) EXPECT_NEAR(n.y, 1.f, 1e-5f);
    EXPECT_NEAR(m->bounds().size().x, 4.f, 1e-5f);
    EXPECT_NEAR(m->bounds().size().z, 6.f, 1e-5f);
    EXPECT_EQ(m->bounds().size().y, 0.f);
}

TEST(GeneratedMeshes, TerrainFollowsTheHeightmapAndFacesUp) {
    Heightmap hm = Heightmap::fromFunction(
        5, 4, 2.f, Vec3(-4.f, 1.f, 10.f), [](float x, float z) { return 0.3f * x + 0.1f * z * z; });
    int colourCalls = 0;
    auto m = meshes::terrain(hm, [&](const Vec3&, const Vec3& n) {
        ++colourCalls;
        return n.y > 0.9f ? Vec4(0, 1, 0, 1) : Vec4(0.5f, 0.5f, 0.5f, 1);
    });
    // 5 by 4 samples enclose 4 by 3 cells, each split in two: 24 triangles. The colour function
    // must run once per triangle, not per vertex.
    ASSERT_EQ(m->triangleCount(), 2u * 4u * 3u);
    EXPECT_EQ(colourCalls, 24);
    ASSERT_EQ(m->colors.size(), m->vertexCount());
    for (std::size_t i = 0; i < m->vertexCount(); ++i) {
        const Vec3& p = m->positions[i];
        EXPECT_GT(m->normals[i].y, 0.f);
        // Vertices sit on the grid at the heightmap's own height.
        EXPECT_NEAR(p.y, hm.sample(p.x, p.z), 1e-4f);
        // Turns the position back into grid units: with the origin at -4 and cells of 2, x = 2 is
        // column 3. A whole number means the vertex sits on a sample.
        float col = (p.x - hm.origin.x) / hm.cellSize, row = (p.z - hm.origin.z) / hm.cellSize;
        EXPECT_NEAR(col, std::round(col), 1e-4f);
        EXPECT_NEAR(row, std::round(row), 1e-4f);
    }
    EXPECT_NEAR(m->bounds().min.x, -4.f, 1e-5f);
    // The grid starts at z = 10 and has three cells of 2 m, so it ends at 16.
    EXPECT_NEAR(m->bounds().max.z, 16.f, 1e-5f);
    // A heightmap without samples must give an empty mesh.
    EXPECT_EQ(meshes::terrain(Heightmap{})->triangleCount(), 0u);
}

TEST(MeshAppend, MovesTintsAndKeepsFacesOutwardUnderAMirror) {
    auto trunk = meshes::cylinder(0.2f, 1.f, 5);
    Mesh tree;
    tree.append(*trunk, glm::translate(Mat4(1.f), Vec3(0.f, 0.5f, 0.f)),
                Vec4(0.4f, 0.3f, 0.2f, 1.f));
    ASSERT_EQ(tree.vertexCount(), trunk->vertexCount());
    // The cylinder is centred on its origin and 1 m high, so lifting it by 0.5 puts its foot at 0.
    EXPECT_NEAR(tree.bounds().min.y, 0.f, 1e-5f);
    ASSERT_EQ(tree.colors.size(), tree.vertexCount());
    EXPECT_EQ(tree.colors.front(), Vec4(0.4f, 0.3f, 0.2f, 1.f));
    EXPECT_EQ(tree.version, 1u);

    Mesh mirrored;
    // A negative scale on one axis reverses the winding of every triangle. The append has to turn
    // the corners round again, or the helper below finds faces looking inwards.
    mirrored.append(*meshes::box(), glm::scale(Mat4(1.f), Vec3(-2.f, 1.f, 1.f)));
    expectClosedOutward(mirrored, "mirrored box");
    EXPECT_NEAR(mirrored.bounds().size().x, 2.f, 1e-5f);
}

TEST(Bounds, TransformedCoversTheRotatedBox) {
    Bounds b;
    // Bounds that include no point must stay empty when transformed, not become a box around the
    // origin.
    EXPECT_TRUE(b.transformed(Mat4(1.f)).empty);
    b.include(Vec3(-1.f));
    b.include(Vec3(1.f));
    Bounds r = b.transformed(glm::rotate(Mat4(1.f), glm::radians(45.f), Vec3(0, 1, 0)));
    // The corner at (1, 1) in x and z swings onto an axis, at a distance of about 1.414; y is
    // untouched by a turn about y.
    EXPECT_NEAR(r.max.x, std::sqrt(2.f), 1e-5f);
    EXPECT_NEAR(r.max.y, 1.f, 1e-5f);
}

TEST(MeshIds, AreUniqueAndNonZero) {
    // Both meshes are empty, so their ids cannot come from their contents.
    Mesh a, b;
    EXPECT_NE(a.id(), 0u);
    EXPECT_NE(a.id(), b.id());
}

}  // namespace
}  // namespace tq::render
