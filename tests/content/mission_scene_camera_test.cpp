// The hunting scene's pond and opening camera, as the scene builds them.
#include <gtest/gtest.h>

#include "camera/camera_move.h"
#include "camera/reflection.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/kit/water_zone.h"
#include "platform/render/mesh_renderer.h"
#include "progress/mission/hunt_mission.h"

namespace tq::test {
namespace {

// Each test gets its own engine with the scenes registered and level 3 chosen, but loads the scene
// itself.
struct HuntingScene : ::testing::Test {
    Engine engine{7};
    // Shared with the engine's log, so a test can still search the messages after the scene has
    // run. It is attached before any scene loads and so also catches messages from loading.
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();

    HuntingScene() {
        engine.log().addSink(logged);
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        LockManagerManager::Levels = 3;
    }
    // The level is a static that outlives the engine, so it goes back to 0 or later tests in the
    // same process would start with level 3.
    ~HuntingScene() override { LockManagerManager::Levels = 0; }
};

TEST_F(HuntingScene, OpensWithTheLevelsCameraTravellingUntilTheObjectiveIsRead) {
    ASSERT_TRUE(engine.loadSceneNow(5));
    GameObject* cam = engine.find("Cameras/Cameras[3]");
    ASSERT_NE(cam, nullptr);
    auto* travel = cam->getComponent<CameraMove>();
    ASSERT_NE(travel, nullptr);
    ASSERT_TRUE(travel->CameraPosition);
    EXPECT_EQ(travel->CameraPosition->name(), "CameraPosition[3]");
    // The camera of another level stays off, so the index picks the camera.
    EXPECT_EQ(engine.findIncludingInactive("Cameras/Cameras[2]")->activeSelf(), false);

    const Vec3 goal = travel->CameraPosition->transform().position();
    // The distance still to go before any frame runs; both the speed check and the number of
    // remaining frames come from it.
    const float start = glm::distance(cam->transform().position(), goal);
    for (int i = 0; i < 60; ++i) engine.step(1.0 / 60.0);
    // A second of travel at walkSpeed, facing the way it goes.
    EXPECT_NEAR(start - glm::distance(cam->transform().position(), goal), travel->walkSpeed,
                1e-3f);
    // A dot product above 0.999 means within about 2.6 degrees. The camera must still be short of
    // the goal here, since a zero vector cannot be normalized.
    EXPECT_GT(glm::dot(cam->transform().forward(),
                       glm::normalize(goal - cam->transform().position())),
              0.999f);
    // Frames for the whole distance, although a second of it is already behind, which leaves about
    // 60 to spare. With 10 m at 2 m/s this runs 300 frames where 240 would do.
    const int rest = static_cast<int>(start / travel->walkSpeed * 60.f);
    for (int i = 0; i < rest; ++i) engine.step(1.0 / 60.0);
    // Compared exactly, so the travel has to end on the goal itself and stay there through the
    // spare frames.
    EXPECT_EQ(cam->transform().position(), goal);

    engine.findObjectOfType<InGameManager>()->GotIT();
    EXPECT_FALSE(cam->activeInHierarchy());
    EXPECT_FALSE(logged->contains("CameraMove"));
}

TEST_F(HuntingScene, HasAReflectingPondOnTheWaterLayerWithAWaterVolume) {
    ASSERT_TRUE(engine.loadSceneNow(5));
    GameObject* pond = engine.find("Pond");
    ASSERT_NE(pond, nullptr);
    EXPECT_EQ(pond->layer(), 4) << "the layer reflections leave out";
    auto* reflection = pond->getComponent<Reflection>();
    ASSERT_NE(reflection, nullptr);
    EXPECT_TRUE(reflection->enabled());
    auto* mesh = pond->getComponent<render::MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->sharedMaterial());
    EXPECT_EQ(mesh->sharedMaterial()->shader(), render::Shader::Water);
    const auto* water = pond->getComponent<WaterZone>();
    ASSERT_NE(water, nullptr);
    // The surface lies in a basin: below the meadow round it, above the bottom.
    EXPECT_NEAR(water->surfaceHeight(), pond->transform().position().y, 1e-4f);
    EXPECT_LT(water->surfaceHeight(), 0.f);
    // The pond's origin lies at the surface, so this point is 0.3 m under water and shows that the
    // volume reaches down from it.
    EXPECT_TRUE(water->contains(pond->transform().position() - Vec3(0.f, 0.3f, 0.f)));
}

}  // namespace
}  // namespace tq::test
