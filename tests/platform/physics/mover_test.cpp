/*
 * Drives a character mover through small scenes of boxes and ramps and compares where it ends with
 * positions worked out from the geometry. Most of these tests call step() directly with a fixed
 * time step, after a short settling walk that puts the body on the floor. The trigger tests
 * instead place bodies by their transforms and run whole frames, and recorders on both objects
 * note the events in the order they come.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/physics/character_mover.h"

namespace tq::test {
namespace {

constexpr float kDt = 1.f / 60.f;

// A floor whose top is at y = 0, and a player body: capsule 1.8 m tall,
// radius 0.4, its bottom at the object's position.
class MoverTest : public PhysicsTest {
  protected:
    void SetUp() override {
        auto& floor = box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(100.f, 1.f, 100.f));
        floor.setStatic(true);
    }
    // The capsule is added and sized before the mover, which would otherwise add a body of its
    // own, as the test with the bare object shows.
    CharacterMover& player(const Vec3& at) {
        GameObject& o = engine.createObject("Player");
        o.transform().setPosition(at);
        auto& body = o.addComponent<CapsuleCollider>();
        body.setRadius(0.4f);
        body.setHeight(1.8f);
        body.setCenter(Vec3(0.f, 0.9f, 0.f));
        return o.addComponent<CharacterMover>();
    }
    // Steps only the mover, without running a frame. The velocity is the walking part; falling is
    // added by step() itself, so a zero velocity still lets the body drop and settle.
    void walk(CharacterMover& m, const Vec3& velocity, float seconds) {
        for (float t = 0.f; t < seconds; t += kDt) m.step(velocity, kDt);
    }
};

TEST_F(MoverTest, FallsAndLandsOnTheFloor) {
    auto& m = player(Vec3(0.f, 3.f, 0.f));
    EXPECT_FALSE(m.isGrounded());
    // A fall of 3 m takes about 0.8 s, so 1.5 s leaves time to land and come to rest.
    walk(m, Vec3(0.f), 1.5f);
    EXPECT_TRUE(m.isGrounded());
    EXPECT_NEAR(m.transform().position().y, 0.f, 0.05f);
    EXPECT_FLOAT_EQ(m.verticalSpeed(), 0.f);
    EXPECT_NEAR(m.groundNormal().y, 1.f, 1e-3f);
}

TEST_F(MoverTest, WalksAtTheGivenSpeed) {
    auto& m = player(Vec3(0.f, 0.05f, 0.f));
    // The body starts 5 cm above the floor; this lets it land, so that the walk is measured from
    // the ground.
    walk(m, Vec3(0.f), 0.2f);
    walk(m, Vec3(0.f, 0.f, 3.f), 1.f);
    EXPECT_NEAR(m.transform().position().z, 3.f, 0.1f);
    EXPECT_NEAR(m.velocity().z, 3.f, 0.01f);
    EXPECT_TRUE(m.isGrounded());
}

TEST_F(MoverTest, StopsAtAWallAndSlidesAlongIt) {
    wall("Wall", 3.f).setStatic(true);  // near face at x = 3
    auto& m = player(Vec3(0.f, 0.05f, 0.f));
    walk(m, Vec3(0.f), 0.2f);
    walk(m, Vec3(4.f, 0.f, 0.f), 2.f);
    // The centre stops one radius short of the face, at x = 2.6.
    EXPECT_NEAR(m.transform().position().x, 3.f - 0.4f, 0.05f);

    float zBefore = m.transform().position().z;
    // One long step of a quarter second asks for 1 m along each axis. The wall takes the x part,
    // and the whole metre along z must remain.
    auto flags = m.step(Vec3(4.f, 0.f, 4.f), 0.25f);
    EXPECT_TRUE(flags & kCollidedSides);
    EXPECT_NEAR(m.transform().position().z - zBefore, 1.f, 0.05f);
    EXPECT_LT(m.transform().position().x, 3.f - 0.35f);
}

struct StepCase {
    const char* name;
    float height;
    bool climbs;
};

class MoverSteps : public MoverTest, public ::testing::WithParamInterface<StepCase> {};

// The step's face is at x = 2 and its top at h. A walk of 1.5 s at 2 m/s covers 3 m, enough to
// stand on top at about x = 3; a step too high holds the centre at 2 - 0.4 = 1.6. The cases place
// the limit between 0.33 and 0.6 m.
TEST_P(MoverSteps, ClimbsStepsUpToItsStepOffset) {
    float h = GetParam().height;
    box("Step", Vec3(3.f, h * 0.5f, 0.f), Vec3(2.f, h, 4.f)).setStatic(true);
    auto& m = player(Vec3(0.f, 0.05f, 0.f));
    walk(m, Vec3(0.f), 0.2f);
    walk(m, Vec3(2.f, 0.f, 0.f), 1.5f);
    if (GetParam().climbs) {
        EXPECT_GT(m.transform().position().x, 2.2f);
        EXPECT_NEAR(m.transform().position().y, h, 0.05f);
    } else {
        EXPECT_NEAR(m.transform().position().x, 2.f - 0.4f, 0.05f);
        EXPECT_NEAR(m.transform().position().y, 0.f, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, MoverSteps,
                         ::testing::Values(StepCase{"kerb", 0.2f, true},
                                           StepCase{"stair", 0.33f, true},
                                           StepCase{"ledge", 0.6f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MoverTest, DoesNotWalkUpSlopesSteeperThanItsLimit) {
    // Ramps rising along +x, 2 m high; the body meets them from x < 2.
    for (float degrees : {30.f, 60.f}) {
        GameObject& ramp = engine.createObject("Ramp");
        ramp.transform().setPosition(Vec3(2.f, 0.f, degrees == 30.f ? -10.f : 10.f));
        auto mesh = std::make_shared<TriangleMesh>();
        // The length of ramp that gives a rise of 2 m: about 3.46 m at 30 degrees and 1.15 m at
        // 60. The two ramps lie 20 m apart in z, so each player meets only its own.
        float run = 2.f / std::tan(glm::radians(degrees));
        mesh->vertices = {{0, 0, -2}, {0, 0, 2}, {run, 2, -2}, {run, 2, 2}};
        mesh->indices = {0, 1, 2, 2, 1, 3};
        ramp.addComponent<MeshCollider>(mesh);
    }
    auto& gentle = player(Vec3(0.f, 0.05f, -10.f));
    auto& steep = player(Vec3(0.f, 0.05f, 10.f));
    walk(gentle, Vec3(0.f), 0.2f);
    walk(steep, Vec3(0.f), 0.2f);
    walk(gentle, Vec3(2.f, 0.f, 0.f), 2.f);
    walk(steep, Vec3(2.f, 0.f, 0.f), 2.f);
    // The walk covers 4 m, of which about 2 are on the ramp; at 30 degrees that is a rise of over
    // 1 m. On the steep one the body may ride up a little at the foot but must not climb.
    EXPECT_GT(gentle.transform().position().y, 0.8f);
    EXPECT_LT(steep.transform().position().y, 0.4f);
}

TEST_F(MoverTest, JumpsOnlyFromTheGround) {
    auto& m = player(Vec3(0.f, 0.05f, 0.f));
    walk(m, Vec3(0.f), 0.2f);
    ASSERT_TRUE(m.jump());
    // No step has run since the first jump, so the take-off itself has to end the right to jump
    // again.
    EXPECT_FALSE(m.jump());
    float top = 0.f;
    // Thirty steps are half a second, about the 0.51 s a take-off at 5 m/s needs to reach its top.
    for (int i = 0; i < 30; ++i) {
        m.step(Vec3(0.f), kDt);
        top = std::max(top, m.transform().position().y);
    }
    // v^2 / 2g = 25 / 19.62
    EXPECT_NEAR(top, 1.27f, 0.1f);
    walk(m, Vec3(0.f), 1.f);
    EXPECT_TRUE(m.isGrounded());
    EXPECT_NEAR(m.transform().position().y, 0.f, 0.05f);
}

TEST_F(MoverTest, BumpsItsHeadOnACeiling) {
    // The underside is at 2.4 m, which leaves a body of 1.8 m a rise of 0.6. A free jump goes up
    // about 1.27, so only the ceiling can stop it there.
    box("Ceiling", Vec3(0.f, 2.5f, 0.f), Vec3(4.f, 0.2f, 4.f)).setStatic(true);
    auto& m = player(Vec3(0.f, 0.05f, 0.f));
    walk(m, Vec3(0.f), 0.2f);
    ASSERT_TRUE(m.jump());
    float top = 0.f;
    for (int i = 0; i < 30; ++i) {
        m.step(Vec3(0.f), kDt);
        top = std::max(top, m.transform().position().y);
    }
    EXPECT_LT(top, 2.4f - 1.8f + 0.03f);  // the head stops at the ceiling
    EXPECT_GT(top, 2.4f - 1.8f - 0.05f);
}

TEST_F(MoverTest, PassesThroughABodyOnlyWhileTheirCollisionIsOff) {
    auto& animal = box("Deer", Vec3(3.f, 0.75f, 0.f), Vec3(1.f, 1.5f, 1.f));
    auto& m = player(Vec3(0.f, 0.05f, 0.f));
    walk(m, Vec3(0.f), 0.2f);
    PhysicsWorld& w = world();
    w.ignoreCollision(animal, *m.body());
    // Asked with the two colliders the other way round from the call above: the pair has no order.
    EXPECT_TRUE(w.collisionIgnored(*m.body(), animal));
    // The animal fills x = 2.5 to 3.5. Four metres of walking end beyond it, where the body no
    // longer overlaps it, so switching the collision back on does not start with the two inside
    // each other.
    walk(m, Vec3(2.f, 0.f, 0.f), 2.f);
    EXPECT_GT(m.transform().position().x, 3.8f);
    // Queries still see the animal: the switch is only between the two.
    RaycastHit hit;
    EXPECT_TRUE(w.raycast(Vec3(0.f, 0.5f, 0.f), Vec3(1.f, 0.f, 0.f), hit, 10.f));

    w.ignoreCollision(animal, *m.body(), false);
    EXPECT_FALSE(w.collisionIgnored(animal, *m.body()));
    walk(m, Vec3(-2.f, 0.f, 0.f), 2.f);
    // Walking back, the body now stops at the animal's far face plus its own radius, x = 3.9.
    EXPECT_NEAR(m.transform().position().x, 3.5f + 0.4f, 0.05f);
}

TEST_F(MoverTest, ASwitchedOffPairIsForgottenWithItsCollider) {
    auto& animal = box("Deer", Vec3(3.f, 0.75f, 0.f), Vec3(1.f, 1.5f, 1.f));
    auto& m = player(Vec3(0.f, 0.05f, 0.f));
    world().ignoreCollision(animal, *m.body());
    engine.destroy(&animal.gameObject());
    // The frame carries out the destruction, and the pair must be dropped with it.
    frame();
    // A new collider may reuse the address; it must collide.
    auto& next = box("Boar", Vec3(3.f, 0.75f, 0.f), Vec3(1.f, 1.5f, 1.f));
    EXPECT_FALSE(world().collisionIgnored(next, *m.body()));
}

TEST_F(MoverTest, PushedOutWhenSomethingAppearsInsideIt) {
    auto& m = player(Vec3(0.f, 0.05f, 0.f));
    walk(m, Vec3(0.f), 0.2f);
    // The crate begins at x = 0.1 and the body reaches to 0.4, an overlap of 0.3 m.
    box("Crate", Vec3(0.6f, 0.5f, 0.f), Vec3(1.f)).setStatic(true);
    frame();
    // A move of zero length must still resolve the overlap: the body goes back to about x = 0.1 -
    // 0.4 = -0.3.
    m.move(Vec3(0.f));
    EXPECT_LT(m.transform().position().x, 0.1f - 0.4f + 0.05f);
}

// A NaN in the motion or in the time step must be dropped before it reaches the position, since it
// would stay there through every later sum. The position is compared exactly because nothing at
// all may move.
TEST_F(MoverTest, IgnoresNonFiniteMotion) {
    auto& m = player(Vec3(0.f, 0.05f, 0.f));
    Vec3 before = m.transform().position();
    EXPECT_EQ(m.move(Vec3(std::nanf(""), 0.f, 0.f)), kCollidedNone);
    EXPECT_EQ(m.step(Vec3(1.f), std::nanf("")), kCollidedNone);
    EXPECT_EQ(m.transform().position(), before);
}

TEST_F(MoverTest, AddsItsOwnBodyWhenTheObjectHasNone) {
    GameObject& o = engine.createObject("Bare");
    auto& m = o.addComponent<CharacterMover>();
    ASSERT_NE(m.body(), nullptr);
    EXPECT_EQ(o.getComponent<CapsuleCollider>(), m.body());
}

// --- trigger volumes ----------------------------------------------------------------

class Recorder : public Component, public TriggerListener {
  public:
    std::vector<std::string> events;
    void onTriggerEnter(Collider& other) override {
        events.push_back("enter " + other.gameObject().name());
    }
    void onTriggerStay(Collider& other) override {
        events.push_back("stay " + other.gameObject().name());
    }
    void onTriggerExit(Collider& other) override {
        events.push_back("exit " + other.gameObject().name());
    }
};

// The water fills x = 4 to 6 and z = -1 to 1, and the player starts outside it at the origin. Each
// has a recorder, so an overlap can be checked from both sides.
class TriggerTest : public MoverTest {
  protected:
    void SetUp() override {
        MoverTest::SetUp();
        auto& zone = box("Water", Vec3(5.f, 1.f, 0.f), Vec3(2.f, 2.f, 2.f), 4, true);
        zone.setStatic(true);
        water = &zone.gameObject().addComponent<Recorder>();
        mover = &player(Vec3(0.f, 0.05f, 0.f));
        swimmer = &mover->gameObject().addComponent<Recorder>();
    }
    Recorder* water = nullptr;
    Recorder* swimmer = nullptr;
    CharacterMover* mover = nullptr;
};

// Four frames give three events: enter, stay, exit, and then silence, which shows that the exit is
// not repeated.
TEST_F(TriggerTest, ReportsEnterStayAndExitToBothSides) {
    mover->transform().setPosition(Vec3(5.f, 0.05f, 0.f));
    frame();
    frame();
    mover->transform().setPosition(Vec3(-5.f, 0.05f, 0.f));
    frame();
    frame();
    std::vector<std::string> want{"enter Player", "stay Player", "exit Player"};
    EXPECT_EQ(water->events, want);
    std::vector<std::string> seen{"enter Water", "stay Water", "exit Water"};
    EXPECT_EQ(swimmer->events, seen);
}

TEST_F(TriggerTest, ReportsABodyMovedOnlyByItsTransform) {
    auto& log = box("Log", Vec3(-5.f, 1.f, 0.f), Vec3(0.5f));
    frame();
    // The log has no mover, so its changed transform is all the world has to go by. At x = 5.2 it
    // has moved but is still inside the water, which must count as a stay and not as a second
    // enter.
    for (float x : {5.f, 5.2f, -5.f}) {
        log.transform().setPosition(Vec3(x, 1.f, 0.f));
        frame();
    }
    frame();
    std::vector<std::string> want{"enter Log", "stay Log", "exit Log"};
    EXPECT_EQ(water->events, want);
}

TEST_F(TriggerTest, AMovingTriggerFindsABodyThatStaysStill) {
    auto& beam = box("Beam", Vec3(0.f, 1.f, -6.f), Vec3(1.f), 4, true);
    auto& heard = beam.gameObject().addComponent<Recorder>();
    frame();
    // The beam starts 6 m away, lies over the player for two frames and leaves, while the player
    // never moves; the overlap has to be found from the trigger's side.
    for (float z : {0.f, 0.f, 6.f}) {
        beam.transform().setPosition(Vec3(0.f, 1.f, z));
        frame();
    }
    std::vector<std::string> want{"enter Player", "stay Player", "exit Player"};
    EXPECT_EQ(heard.events, want);
    EXPECT_EQ(swimmer->events, (std::vector<std::string>{"enter Beam", "stay Beam", "exit Beam"}));
}

TEST_F(TriggerTest, BecomingATriggerAfterJoiningCountsAndCeasingEndsTheOverlap) {
    auto& gate = box("Gate", Vec3(0.f, 1.f, 0.f), Vec3(2.f));
    gate.setStatic(true);
    auto& heard = gate.gameObject().addComponent<Recorder>();
    frame();
    // The gate already overlaps the player here, but as a solid it reports nothing. Enter comes
    // once it turns into a trigger, and exit when it turns back, although neither object has
    // moved.
    EXPECT_TRUE(heard.events.empty());
    gate.setTrigger(true);
    frame();
    frame();
    gate.setTrigger(false);
    frame();
    frame();
    std::vector<std::string> want{"enter Player", "stay Player", "exit Player"};
    EXPECT_EQ(heard.events, want);
}

TEST_F(TriggerTest, ExitsWhenTheBodyIsSwitchedOff) {
    mover->transform().setPosition(Vec3(5.f, 0.05f, 0.f));
    frame();
    // Switching the body off ends the overlap where it stands, and the exit must still name the
    // player.
    mover->body()->setEnabled(false);
    frame();
    std::vector<std::string> want{"enter Player", "exit Player"};
    EXPECT_EQ(water->events, want);
}

TEST_F(TriggerTest, StaticCollidersAndOtherTriggersNeverEnter) {
    // Both boxes lie wholly inside the water, so their silence comes from what they are and not
    // from where they are.
    box("Rock", Vec3(5.f, 1.f, 0.f), Vec3(0.5f)).setStatic(true);
    box("Guide", Vec3(5.f, 1.f, 0.f), Vec3(0.5f), 0, true);
    frame();
    frame();
    EXPECT_TRUE(water->events.empty());
}

TEST_F(TriggerTest, InactiveListenersHearNothing) {
    // Only the recorder is switched off; the trigger beside it still works, so the swimmer hears
    // its enter as usual.
    water->setEnabled(false);
    mover->transform().setPosition(Vec3(5.f, 0.05f, 0.f));
    frame();
    EXPECT_TRUE(water->events.empty());
    EXPECT_EQ(swimmer->events, std::vector<std::string>{"enter Water"});
}

}  // namespace
}  // namespace tq::test
