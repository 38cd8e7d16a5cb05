/*
 * Runs the demo meadow for forty simulated seconds and follows twelve agents as they change sides
 * round a wall. Positions are sampled after each engine step, and crossings, walking and the
 * smallest gap between two agents are gathered along the way. Passing through the wall stops the
 * test at once, while the gathered results are judged after the last frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/navdemo.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"

namespace tq::test {
namespace {

TEST(NavDemoTest, DeerCrossTheMeadowRoundTheWallWithoutStacking) {
    Engine engine(7);
    content::registerNavDemo(engine);
    ASSERT_TRUE(engine.loadSceneNow(content::kNavDemoScene));
    NavWorld& nav = NavWorld::of(engine);
    ASSERT_TRUE(nav.hasMesh());
    std::vector<NavAgent*> herd = engine.findObjectsOfType<NavAgent>();
    ASSERT_EQ(herd.size(), 12u);
    for (NavAgent* a : herd) EXPECT_TRUE(a->isOnNavMesh()) << a->gameObject().name();

    // Taken before the first step and indexed like herd, as is crossed.
    std::vector<float> startX;
    for (NavAgent* a : herd) startX.push_back(a->transform().position().x);
    std::vector<bool> crossed(herd.size(), false);
    bool walked = false;
    float closest = 1e9f;
    for (int frame = 0; frame < 60 * 40; ++frame) {
        engine.step(1.0 / 60.0);
        for (std::size_t i = 0; i < herd.size(); ++i) {
            Vec3 p = herd[i]->transform().position();
            // The wall stands at |x| < 0.6 for z in [-13, 9]: nobody walks through it.
            ASSERT_FALSE(std::fabs(p.x) < 0.6f && p.z > -13.f && p.z < 9.f)
                << herd[i]->gameObject().name();
            // Counts as crossed once the deer is more than 8 m beyond the centre line on the other
            // side: from x = -20, x = 5 is not enough but x = 8.5 is. The flag is never cleared,
            // so walking back later does not undo it.
            if (std::signbit(p.x) != std::signbit(startX[i]) && std::fabs(p.x) > 8.f)
                crossed[i] = true;
            auto* anim = herd[i]->gameObject().getComponentInChildren<Animator>();
            walked = walked || anim->isInState("Walk");
            // Starting at i + 1 measures each pair once per frame and never a deer against itself.
            for (std::size_t j = i + 1; j < herd.size(); ++j)
                closest = std::min(closest, glm::distance(p, herd[j]->transform().position()));
        }
    }
    int across = 0;
    for (bool c : crossed) across += c ? 1 : 0;
    EXPECT_GE(across, 10) << "deer reaching the other pasture";
    EXPECT_TRUE(walked);
    EXPECT_GT(closest, 0.45f);  // radii 0.45: they never stand in one another
}

}  // namespace
}  // namespace tq::test
