/*
 * Checks the arithmetic behind the mirror without drawing anything. One part feeds planes to
 * CalculateReflectionMatrix and compares mirrored points, the determinant and the single matrix
 * entries. The other part builds small scenes in an engine and calls CameraSpacePlane and
 * UpdateCameraModes directly on a Reflection component, with no frame stepped. Planes are written
 * as a unit normal and a w for which dot(normal, point) + w is zero on the plane.
 */
#include <gtest/gtest.h>

#include "camera/reflection.h"
#include "platform/engine/engine.h"
#include "platform/render/skybox.h"

namespace tq::test {
namespace {

using render::Camera;

struct MirrorCase {
    const char* name;
    // The normal must have length 1, or the distances scale wrongly. For TiltedPlane the origin's
    // signed distance is -1, so its image is 0 - 2 × (-1) × (0.6, 0.8, 0) = (1.2, 1.6, 0).
    Vec4 plane;  // unit normal, w
    Vec3 point;
    Vec3 mirrored;
};

const MirrorCase kMirrors[] = {
    {"GroundPlane", {0.f, 1.f, 0.f, 0.f}, {1.f, 2.f, 3.f}, {1.f, -2.f, 3.f}},
    {"RaisedPlane", {0.f, 1.f, 0.f, -2.f}, {0.f, 0.f, 0.f}, {0.f, 4.f, 0.f}},
    {"PointOnThePlaneStays", {0.f, 1.f, 0.f, -2.f}, {5.f, 2.f, -7.f}, {5.f, 2.f, -7.f}},
    {"SideWall", {1.f, 0.f, 0.f, -1.f}, {3.f, 1.f, 1.f}, {-1.f, 1.f, 1.f}},
    // Through (0, 1.25, 0) tilted towards +x: n = (0.6, 0.8, 0).
    {"TiltedPlane", {0.6f, 0.8f, 0.f, -1.f}, {0.f, 0.f, 0.f}, {1.2f, 1.6f, 0.f}},
};

class ReflectionMatrix : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(ReflectionMatrix, MirrorsPointsAboutThePlane) {
    const MirrorCase& c = GetParam();
    // Starts as all zeros, not identity, so an entry the function failed to write, such as the 1
    // in the last corner, would show up in the checks.
    Mat4 m(0.f);
    Reflection::CalculateReflectionMatrix(m, c.plane);
    const Vec4 got = m * Vec4(c.point, 1.f);
    EXPECT_NEAR(got.x, c.mirrored.x, 1e-5f);
    EXPECT_NEAR(got.y, c.mirrored.y, 1e-5f);
    EXPECT_NEAR(got.z, c.mirrored.z, 1e-5f);
    EXPECT_FLOAT_EQ(got.w, 1.f);
    // A mirror reverses handedness and undoes itself.
    EXPECT_NEAR(glm::determinant(glm::mat3(m)), -1.f, 1e-5f);
    const Mat4 twice = m * m;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(twice[col][row], col == row ? 1.f : 0.f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Camera, ReflectionMatrix, ::testing::ValuesIn(kMirrors),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ReflectionMatrixRows, FollowTheTableRowByRow) {
    const float x = 0.6f, y = 0.8f, z = 0.f, w = -1.f;
    Mat4 m(0.f);
    Reflection::CalculateReflectionMatrix(m, Vec4(x, y, z, w));
    // Written row by row as on paper, while glm stores columns first; hence the swapped
    // m[col][row] in the comparison below.
    const float rows[4][4] = {
        {1 - 2 * x * x, -2 * x * y, -2 * x * z, -2 * w * x},
        {-2 * y * x, 1 - 2 * y * y, -2 * y * z, -2 * w * y},
        {-2 * z * x, -2 * z * y, 1 - 2 * z * z, -2 * w * z},
        {0, 0, 0, 1},
    };
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_FLOAT_EQ(m[col][row], rows[row][col]);
}

TEST(ReflectionPlanes, CameraSpacePlaneKeepsWhatIsAboveTheShiftedSurface) {
    Engine e;
    GameObject& cam = e.createObject("Main Camera");
    cam.transform().setPosition({0.f, 2.f, -6.f});
    cam.transform().lookAt({0.f, 0.f, 0.f});
    Camera& c = cam.addComponent<Camera>();
    GameObject& pond = e.createObject("Pond");
    Reflection& r = pond.addComponent<Reflection>();
    // A large offset makes the shift visible: the plane for a surface at height 0 moves along its
    // normal to y = 0.5.
    r.m_ClipPlaneOffset = 0.5f;

    const Vec4 plane = r.CameraSpacePlane(c, Vec3(0.f), math::kUp, 1.f);
    EXPECT_NEAR(glm::length(Vec3(plane)), 1.f, 1e-5f);
    const Mat4 view = c.worldToCameraMatrix();
    // The plane is in camera space, so the world point goes through the view matrix first. With a
    // unit normal and a view that only turns and moves, the dot product is the signed distance in
    // metres: a point at y = 1.5 gives 1.5 - 0.5 = 1.
    auto side = [&](Vec3 world) { return glm::dot(plane, view * Vec4(world, 1.f)); };
    EXPECT_NEAR(side({3.f, 0.5f, 4.f}), 0.f, 1e-4f) << "the plane lies at the offset";
    EXPECT_NEAR(side({0.f, 1.5f, 0.f}), 1.f, 1e-4f);
    EXPECT_NEAR(side({0.f, -0.5f, 0.f}), -1.f, 1e-4f);
    // The other side sign flips the plane.
    const Vec4 flipped = r.CameraSpacePlane(c, Vec3(0.f), math::kUp, -1.f);
    EXPECT_NEAR(glm::dot(flipped, view * Vec4(0.f, 1.5f, 0.f, 1.f)), -1.f, 1e-4f);
    // A zero normal gives the zero plane normal, not a division by zero.
    const Vec4 none = r.CameraSpacePlane(c, Vec3(0.f), Vec3(0.f), 1.f);
    EXPECT_EQ(Vec3(none), Vec3(0.f));
}

TEST(ReflectionModes, UpdateCameraModesCopiesTheViewAndTheSky) {
    Engine e;
    GameObject& srcObject = e.createObject("Main Camera");
    Camera& src = srcObject.addComponent<Camera>();
    auto& srcSky = srcObject.addComponent<render::Skybox>();
    srcSky.material = render::Material::sky(Vec4(1.f), Vec4(0.5f), Vec4(0.f));
    src.fieldOfView = 35.f;
    src.nearClipPlane = 0.1f;
    src.farClipPlane = 321.f;
    src.orthographicSize = 7.f;
    src.setAspect(2.f);
    src.backgroundColor = Vec4(0.2f, 0.3f, 0.4f, 1.f);
    GameObject& destObject = e.createObject("Mirror");
    Camera& dest = destObject.addComponent<Camera>();
    auto& destSky = destObject.addComponent<render::Skybox>();
    // Differs from the value expected after the copy, so the check below passes only if the call
    // wrote it.
    dest.clearFlags = render::ClearFlags::Depth;
    Reflection& r = e.createObject("Pond").addComponent<Reflection>();

    r.UpdateCameraModes(&src, nullptr);  // nothing to copy into: no effect, no crash
    r.UpdateCameraModes(&src, &dest);
    EXPECT_EQ(dest.clearFlags, render::ClearFlags::Skybox);
    EXPECT_EQ(dest.backgroundColor, src.backgroundColor);
    EXPECT_TRUE(destSky.enabled());
    EXPECT_EQ(destSky.material, srcSky.material);
    EXPECT_EQ(dest.fieldOfView, 35.f);
    EXPECT_EQ(dest.nearClipPlane, 0.1f);
    EXPECT_EQ(dest.farClipPlane, 321.f);
    EXPECT_EQ(dest.orthographicSize, 7.f);
    EXPECT_EQ(dest.aspect(), 2.f);

    // A sky without a material of its own: the mirror's sky goes off.
    srcSky.material.reset();
    // The first call left the mirror's sky enabled, so this one has to switch it off actively and
    // not merely leave it alone.
    r.UpdateCameraModes(&src, &dest);
    EXPECT_FALSE(destSky.enabled());
}

}  // namespace
}  // namespace tq::test
