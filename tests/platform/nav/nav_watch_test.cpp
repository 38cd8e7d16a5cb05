// Agents out of every view steer cheaply; where they go and what they report
// stays as for a watched agent.
#include "nav_fixture.h"

#include "platform/render/camera.h"

namespace tq::test {
namespace {

// A long strip (x in [-15, 15], z in [-130, 130]) with a camera and the
// player at its middle, looking down +z.
class NavWatch : public NavTest {
  protected:
    void SetUp() override {
        solid("Ground", Vec3(0.f, -0.5f, 0.f), Vec3(30.f, 1.f, 260.f));
        GameObject& player = engine.createObject("Player");
        player.setTag("Player");
        player.transform().setPosition({0.f, 1.f, 0.f});
        GameObject& eye = engine.createObject("Eye");
        eye.transform().setPosition({0.f, 1.7f, 0.f});
        camera = &eye.addComponent<render::Camera>();
        camera->farClipPlane = 400.f;
        nav().bake();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
    render::Camera* camera = nullptr;
};

TEST_F(NavWatch, OnlyAgentsFarFromEveryEyeAndOutOfEveryViewSteerCheaply) {
    agent("Near", {5.f, 0.f, -20.f});     // behind, but close
    agent("Ahead", {0.f, 0.f, 110.f});    // far, in view
    agent("Behind", {0.f, 0.f, -110.f});  // far, out of view
    steps(NavWorld::kWatchRecheckFrames);
    EXPECT_EQ(nav().unwatchedCount(), 1u);

    // Turned round, the camera sees the one behind and loses the one ahead.
    camera->transform().setEulerAngles({0.f, 180.f, 0.f});
    steps(NavWorld::kWatchRecheckFrames);
    EXPECT_EQ(nav().unwatchedCount(), 1u);

    // A second camera (a reflection's, say) looking the other way sees both.
    GameObject& mirror = engine.createObject("Mirror");
    mirror.transform().setPosition({0.f, 1.7f, 0.f});
    mirror.addComponent<render::Camera>().farClipPlane = 400.f;
    steps(NavWorld::kWatchRecheckFrames);
    EXPECT_EQ(nav().unwatchedCount(), 0u);

    // Without any camera or player, everyone steers in full.
    engine.destroy(&mirror);
    engine.destroy(&camera->gameObject());
    engine.destroy(engine.find("Player"));
    steps(1);
    EXPECT_EQ(nav().unwatchedCount(), 0u);
}

TEST_F(NavWatch, AnUnwatchedAgentArrivesAsAWatchedOneDoesAndReportsTheSame) {
    // Twins walking 20 m, one in view and one behind the camera, both far.
    NavAgent& seen = agent("Seen", {5.f, 0.f, 90.f});
    NavAgent& unseen = agent("Unseen", {5.f, 0.f, -90.f});
    steps(NavWorld::kWatchRecheckFrames);
    ASSERT_EQ(nav().unwatchedCount(), 1u);
    ASSERT_TRUE(seen.setDestination({5.f, 0.f, 110.f}));
    ASSERT_TRUE(unseen.setDestination({5.f, 0.f, -110.f}));
    float seenAt = -1.f, unseenAt = -1.f;
    for (float t = 0.f; t < 15.f && (seenAt < 0.f || unseenAt < 0.f); t += kDt) {
        engine.step(kDt);
        EXPECT_TRUE(seen.isOnNavMesh());
        EXPECT_TRUE(unseen.isOnNavMesh());
        if (seenAt < 0.f && !seen.hasPath()) seenAt = t;
        if (unseenAt < 0.f && !unseen.hasPath()) unseenAt = t;
    }
    ASSERT_GT(seenAt, 0.f);
    ASSERT_GT(unseenAt, 0.f);
    EXPECT_NEAR(unseenAt, seenAt, 0.1f);
    EXPECT_NEAR(glm::distance(unseen.transform().position(), Vec3(5.f, 0.f, -110.f)), 0.f, 0.1f);
    EXPECT_NEAR(glm::distance(seen.transform().position(), Vec3(5.f, 0.f, 110.f)), 0.f, 0.1f);
}

TEST_F(NavWatch, TurnedOffEveryAgentSteersInFull) {
    agent("Behind", {0.f, 0.f, -110.f});
    nav().setCheapWhenUnwatched(false);
    steps(NavWorld::kWatchRecheckFrames);
    EXPECT_EQ(nav().unwatchedCount(), 0u);
    nav().setCheapWhenUnwatched(true);
    steps(NavWorld::kWatchRecheckFrames);
    EXPECT_EQ(nav().unwatchedCount(), 1u);
}

}  // namespace
}  // namespace tq::test
