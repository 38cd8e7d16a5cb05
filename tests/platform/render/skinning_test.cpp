// Skinning on the GPU changes where vertices go, never anything else: a
// skinned mesh in its bind pose draws the picture its rigid copy draws, and
// a joint moved by a matrix draws what the rigid copy moved by the same
// matrix draws, shadows and instancing included.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "gpu_fixture.h"
#include "platform/render/light.h"

namespace tq::render::test {
namespace {

using Skinning = GpuTest;

::testing::AssertionResult samePicture(const Image& a, const Image& b) {
    if (a.rgba.size() != b.rgba.size()) return ::testing::AssertionFailure() << "sizes differ";
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) {
        if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 1) {
            const std::size_t px = i / 4;
            return ::testing::AssertionFailure()
                   << "pixel (" << px % static_cast<std::size_t>(a.width) << ", "
                   << px / static_cast<std::size_t>(a.width) << ") channel " << i % 4 << ": "
                   << int(a.rgba[i]) << " vs " << int(b.rgba[i]);
        }
        if (i % 4 == 0 && a.rgba[i] + a.rgba[i + 1] + a.rgba[i + 2] > 0) ++drawn;
    }
    if (drawn < 50) return ::testing::AssertionFailure() << "nearly nothing drawn";
    return ::testing::AssertionSuccess();
}

// A box whose upper half follows joint 1 and lower half joint 0 (the middle
// shared half and half).
std::shared_ptr<Mesh> skinnedBox(bool skinned) {
    auto m = std::make_shared<Mesh>();
    m->append(*meshes::box(Vec3(0.8f, 1.2f, 0.8f)));
    m->recalculateBounds();
    if (!skinned) return m;
    for (const Vec3& p : m->positions) {
        const float up = glm::clamp(p.y / 1.2f + 0.5f, 0.f, 1.f);
        m->joints.push_back(glm::u8vec4(0, 1, 0, 0));
        m->weights.push_back(Vec4(1.f - up, up, 0.f, 0.f));
    }
    return m;
}

// Where the rigid copy puts its vertices for the same joint matrices.
std::shared_ptr<Mesh> rigidPosed(const Mat4& lower, const Mat4& upper) {
    auto m = skinnedBox(true);
    auto out = std::make_shared<Mesh>(*m);
    for (std::size_t i = 0; i < m->positions.size(); ++i) {
        const Vec4 w = m->weights[i];
        const Mat4 k = lower * w.x + upper * w.y;
        out->positions[i] = Vec3(k * Vec4(m->positions[i], 1.f));
        out->normals[i] = glm::normalize(glm::mat3(k) * m->normals[i]);
    }
    out->joints.clear();
    out->weights.clear();
    out->recalculateBounds();
    return out;
}

class SkinningScene : public Skinning {
  protected:
    void scene(bool shadows) {
        Camera& cam = addCamera("Main Camera", Vec3(0.f, 2.f, -6.f));
        cam.transform().lookAt(Vec3(0.f, 0.3f, 0.f));
        GameObject& sun = engine->createObject("Sun");
        sun.transform().setEulerAngles(Vec3(50.f, 30.f, 0.f));
        sun.addComponent<Light>();
        renderer->settings().shadows = shadows;
        engine->createObject("Floor").addComponent<MeshRenderer>(meshes::plane(20.f, 20.f),
                                                                 Material::lit(Vec4(0.6f)));
    }
    MeshRenderer& add(std::shared_ptr<Mesh> mesh, Vec3 at) {
        GameObject& o = engine->createObject("Box");
        o.transform().setPosition(at);
        return o.addComponent<MeshRenderer>(std::move(mesh), material);
    }
    Image draw() {
        frame();
        return renderer->readScreen();
    }
    std::shared_ptr<Material> material = Material::lit(Vec4(0.9f, 0.6f, 0.3f, 1.f));
};

TEST_F(SkinningScene, BindPoseDrawsAsTheRigidMesh) {
    for (bool shadows : {false, true}) {
        SCOPED_TRACE(shadows ? "shadows" : "no shadows");
        TearDown();
        SetUp();
        scene(shadows);
        MeshRenderer& r = add(skinnedBox(false), Vec3(0.f, 0.6f, 0.f));
        const Image rigid = draw();
        r.mesh = skinnedBox(true);
        r.jointMatrices = std::make_shared<std::vector<Mat4>>(2, Mat4(1.f));
        EXPECT_TRUE(samePicture(rigid, draw())) << "identity joints";
        r.jointMatrices.reset();
        EXPECT_TRUE(samePicture(rigid, draw())) << "no joints given";
    }
}

TEST_F(SkinningScene, PosedJointsDrawWhereTheRigidCopyIsMovedInstancedOrNot) {
    const Mat4 lower = glm::translate(Mat4(1.f), Vec3(0.3f, 0.f, 0.f));
    const Mat4 upper = glm::translate(Mat4(1.f), Vec3(-0.4f, 0.3f, 0.f)) *
                       glm::rotate(Mat4(1.f), glm::radians(30.f), Vec3(0.f, 0.f, 1.f));
    for (bool instancing : {true, false}) {
        SCOPED_TRACE(instancing ? "instanced" : "one by one");
        TearDown();
        SetUp();
        scene(true);
        renderer->settings().instancing = instancing;
        // Three of them, one posed apart, so the joint texture holds several palettes.
        auto posed = std::make_shared<std::vector<Mat4>>(std::vector<Mat4>{lower, upper});
        auto other = std::make_shared<std::vector<Mat4>>(2, glm::translate(Mat4(1.f), Vec3(0.f, 0.5f, 0.f)));
        MeshRenderer& a = add(rigidPosed(lower, upper), Vec3(-1.5f, 0.6f, 0.f));
        MeshRenderer& b = add(rigidPosed(lower, upper), Vec3(0.f, 0.6f, 0.f));
        MeshRenderer& c = add(rigidPosed(other->front(), other->front()), Vec3(1.5f, 0.6f, 0.f));
        const Image rigid = draw();
        auto skinned = skinnedBox(true);
        a.mesh = b.mesh = c.mesh = skinned;
        a.jointMatrices = b.jointMatrices = posed;
        c.jointMatrices = other;
        EXPECT_TRUE(samePicture(rigid, draw()));
        if (instancing) {
            EXPECT_LT(renderer->stats().drawCalls, 6) << "the skinned boxes share a call";
        }
    }
}

// A renderer's far mesh takes over past its distance, for the camera and
// for the shadow map, and instanced neighbours still share calls.
TEST_F(SkinningScene, AFarMeshDrawsPastItsDistance) {
    auto near = meshes::sphere(0.5f, 16, 10);
    auto far = meshes::box(Vec3(1.f));
    struct Case {
        float cameraZ;
        bool farDrawn;
    };
    for (const Case c : {Case{-6.f, false}, Case{-30.f, true}}) {
        SCOPED_TRACE(c.cameraZ);
        TearDown();
        SetUp();
        scene(true);
        engine->find("Main Camera")->transform().setPosition(Vec3(0.f, 2.f, c.cameraZ));
        for (int i = 0; i < 3; ++i) {
            MeshRenderer& r = add(near, Vec3(static_cast<float>(i) - 1.f, 0.6f, 0.f));
            r.lodMesh = far;
            r.lodDistance = 15.f;
        }
        frame();
        const auto& st = renderer->stats();
        const std::uint64_t floor = 2;  // the ground plane
        const std::uint64_t each = c.farDrawn ? far->triangleCount() : near->triangleCount();
        // Three in the camera and three in the shadow map.
        EXPECT_EQ(st.triangles, floor * 2 + each * 6);
    }
}

}  // namespace
}  // namespace tq::render::test
