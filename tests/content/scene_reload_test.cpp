#include <gtest/gtest.h>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "progress/mission/hunt_mission.h"

namespace tq {
namespace {

// Loading a hunt again and again leaves nothing behind in the input: every
// on-screen control takes its axis feeders with it.
TEST(SceneReload, HuntLoadedTwoHundredTimesKeepsInputFlat) {
    Engine engine;
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    auto load = [&] {
        ASSERT_TRUE(engine.loadScene(content::kHuntingScene));
        engine.step(1.0 / 60);
        // The objective acknowledged, the on-screen controls show and feed.
        auto* mission = engine.findObjectOfType<InGameManager>();
        ASSERT_NE(mission, nullptr);
        mission->GotIT();
        engine.step(1.0 / 60);
    };
    load();
    load();
    const std::size_t settled = engine.input().axisSourceCount();
    for (int i = 0; i < 198; ++i) load();
    EXPECT_EQ(engine.input().axisSourceCount(), settled);
}

}  // namespace
}  // namespace tq
