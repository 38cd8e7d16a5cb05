// The animal's enabling, creation and spawn sequence, and what it does in a
// scene that lacks something it needs.
#include <optional>

#include "ai_fixture.h"
#include "platform/render/renderer.h"

namespace tq::test {
namespace {

// Follows an animal from creation to the end of its spawn sequence, then repeats this in scenes
// that lack a roster, a camera link, a motor or an animator parameter. Tests build the scene with
// yard() or by hand, create animals through animal() with a callback that tunes fields, advance
// time with frames() or run(), and read the outcome from fields, animator parameters and the
// captured log. Where a scene is built by hand, the ground comes first, then the mesh is baked,
// then the animals are created. Messages are mostly counted rather than just looked for, so a
// warning repeated per animal or per pass fails.
constexpr const char* kOffMeshText =
    "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition "
    "NPC closer to navmesh.";

using Spawn = AITest;

TEST_F(Spawn, EnablingLinksThePlayerAndSetsUpTheAgent) {
    yard();
    AI& a = animal("Deer", Vec3(0.f), [](AI& ai) {
        // The two ranges start out different, 40 and 5, so the later check for 40 shows that
        // enabling overwrites attackRangeAmt with attackRange.
        ai.attackRange = 40.f;
        ai.attackRangeAmt = 5.f;
    });
    EXPECT_EQ(a.playerObj.get(), &player());
    EXPECT_EQ(a.playerTransform.get(), &player());
    EXPECT_EQ(a.playerMotor.get(), &motor());
    EXPECT_EQ(a.WeaponRackComponent.get(), arms.rack);
    EXPECT_EQ(a.myTransform.get(), &a.gameObject());
    EXPECT_EQ(a.upVector(), Vec3(0.f, 1.f, 0.f));
    // The value puts the last hit 16 s before time zero, so a new animal does not start out as
    // recently hurt.
    EXPECT_EQ(a.attackedTime, -16.f);
    EXPECT_EQ(a.searchMask, 1059841u);
    EXPECT_EQ(a.attackRangeAmt, 40.f);
    EXPECT_TRUE(a.NpcWeaponComponent);
    EXPECT_TRUE(a.DamageReceiverComponent);
    EXPECT_EQ(a.colliders.size(), 1u);
    // Footsteps first, then the voice; both positional, short reach, linear.
    auto sources = a.gameObject().getComponents<audio::AudioSource>();
    // This has to stop the test on failure, because the lines below index both sources.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(AITestAccess::footsteps(a), sources[0]);
    EXPECT_EQ(a.vocalFx.get(), sources[1]);
    for (audio::AudioSource* s : sources) {
        EXPECT_EQ(s->spatialBlend, 1.f);
        EXPECT_EQ(s->dopplerLevel, 0.f);
        EXPECT_EQ(s->maxDistance, 10.f);
        EXPECT_EQ(s->rolloff, audio::Rolloff::Linear);
        EXPECT_FALSE(s->playOnAwake);
    }
    EXPECT_EQ(sources[0]->volume, a.footStepVol);
    EXPECT_EQ(sources[1]->volume, a.vocalVol);
    EXPECT_TRUE(param(a, "Idle"));
    EXPECT_FALSE(param(a, "Walk"));
    EXPECT_FALSE(param(a, "Run"));
    // Entered in the roster once started.
    frames(1);
    EXPECT_TRUE(roster->contains(a));
    EXPECT_EQ(a.NpcRosterComponent.get(), roster);
}

// Disabling removes no sources, so the second enabling brings them to 2 + 2 = 4. The move is made
// while the object is inactive, which leaves enabling as the step that picks up the new stand
// position.
TEST_F(Spawn, EnablingAgainAddsTwoSourcesAndMakesTheCurrentSpotTheStandPosition) {
    yard();
    AI& a = animal("Deer", Vec3(0.f));
    run(1.0);
    // Overwrites the starting value, or the check for -16 at the end would pass on what the first
    // enabling left behind.
    a.attackedTime = 3.f;
    a.gameObject().setActive(false);
    a.transform().setPosition(Vec3(4.f, 0.f, 4.f));
    a.gameObject().setActive(true);
    EXPECT_EQ(a.gameObject().getComponents<audio::AudioSource>().size(), 4u);
    // Read back through the transform's matrices: equal to the last bits only
    // where the maths library's sine and cosine round the same way.
    EXPECT_LT(glm::distance(a.standPosition(), Vec3(4.f, 0.f, 4.f)), 1e-5f);
    EXPECT_EQ(a.attackedTime, -16.f);
}

TEST_F(Spawn, OnTheMeshTheSpawnFinishesAfterATenthOfASecond) {
    yard();
    // A run speed of 7.5 cannot be confused with the final speed of 1, so the speed check shows
    // which of the two settings came last.
    AI& a = animal("Deer", Vec3(2.f, 0.f, 3.f), [](AI& ai) { ai.runSpeed = 7.5f; });
    // spawnedAt() stays 0 until the sequence finishes. The loop gives up after one second, so a
    // spawn that never ends fails the checks instead of hanging the run.
    const double created = now();
    while (a.spawnedAt() == 0.0 && now() < created + 1.0) frames(1);
    EXPECT_GE(a.spawnedAt(), created + 0.1);
    // Sequences wake on frame boundaries, so the 0.1 s wait may run over by less than one frame.
    EXPECT_LT(a.spawnedAt(), created + 0.1 + kDt);
    // The spawn sets the run speed, then its closing travel order to the
    // stand position the default speedAmt of 1.
    EXPECT_EQ(a.agent->speed, 1.f);
    EXPECT_EQ(a.agent->acceleration, 60.f);
    EXPECT_TRUE(a.agent->isOnNavMesh());
    EXPECT_FALSE(logLines->contains("Navmesh"));
}

TEST_F(Spawn, OffTheMeshItLogsOnceAfterOneFrameOfGraceAndStaysInert) {
    yard();
    // This animal serves as a clock. Both sequences start together, so the frame in which it
    // reports its spawn is the one in which the other first fails to find the mesh.
    AI& on = animal("OnMesh", Vec3(0.f));
    AI& off = animal("OffMesh", Vec3(300.f, 0.f, 300.f));
    // The frame in which both spawn sequences wake from their 0.1 s wait.
    while (on.spawnedAt() == 0.0) frames(1);
    EXPECT_EQ(logLines->count(kOffMeshText), 0u) << "the first failed test waits a frame";
    frames(1);
    EXPECT_EQ(logLines->count(kOffMeshText), 1u);
    for (const LogLine& l : logLines->lines())
        if (l.text == kOffMeshText) {
            // The red markup is only part of the text; the line itself is logged at Info level.
            EXPECT_EQ(l.level, LogLevel::Info);
        }
    run(3.0);
    EXPECT_EQ(logLines->count(kOffMeshText), 1u);
    EXPECT_EQ(off.spawnedAt(), 0.0);
    // With no spawn time and nothing left in the scheduler, the sequence has ended itself without
    // starting the animal's other loops.
    EXPECT_EQ(engine.scheduler().countFor(&off), 0u) << "no footsteps, no loops";
    EXPECT_EQ(off.transform().position(), Vec3(300.f, 0.f, 300.f));
}

// The starting values all differ from the forced 2 and 2048. The range of 4096 shows that the
// value is replaced and not merely raised to a minimum.
struct HunterCase {
    const char* name;
    int faction;
    float range;
};

class Hunters : public AITest, public ::testing::WithParamInterface<HunterCase> {};

TEST_P(Hunters, AreForcedToFactionTwoAndRange2048AndTakeThePlayer) {
    yard();
    AI& a = animal("Wolf", Vec3(0.f, 0.f, 10.f), [](AI& ai) {
        ai.huntPlayer = true;
        ai.factionNum = GetParam().faction;
        ai.attackRange = GetParam().range;
    });
    run(0.25);
    EXPECT_EQ(a.factionNum, 2);
    EXPECT_EQ(a.attackRange, 2048.f);
    EXPECT_EQ(a.target.get(), &player());
    EXPECT_FLOAT_EQ(a.targetEyeHeight, 0.25f * 1.8f);
}

INSTANTIATE_TEST_SUITE_P(Tuning, Hunters,
                         ::testing::Values(HunterCase{"friendly", 1, 30.f},
                                           HunterCase{"feral", 3, 5.f},
                                           HunterCase{"unaligned", 7, 4096.f}),
                         [](const auto& p) { return std::string(p.param.name); });

// No frame passes between the calls, so the flag depends on the number of calls: the first raises
// it and calls 2 to 4 find it lowered.
TEST_F(Spawn, OneFramePassesStartWithTheFirstInitializeAnimOnly) {
    yard();
    AI& a = animal("Deer", Vec3(0.f));
    EXPECT_FALSE(a.inOneFramePasses());
    a.InitializeAnim();
    EXPECT_TRUE(a.inOneFramePasses());
    for (int i = 0; i < 3; ++i) {
        a.InitializeAnim();
        EXPECT_FALSE(a.inOneFramePasses()) << "call " << i + 2;
    }
}

TEST_F(Spawn, OrdersOnlyRecordTheMoveAndChangeFactionDropsTheTarget) {
    yard();
    AI& a = animal("Deer", Vec3(0.f));
    // With its loops held, nothing acts on the new stand position, so a movement could come only
    // from the order itself.
    settleAndHold(a);
    const Vec3 before = a.transform().position();
    a.GoToPosition(Vec3(8.f, 0.f, 8.f), true);
    EXPECT_TRUE(a.cancelRotate);
    EXPECT_TRUE(a.orderedMove);
    EXPECT_EQ(a.standPosition(), Vec3(8.f, 0.f, 8.f));
    frames(10);
    EXPECT_EQ(a.transform().position(), before) << "nothing moves at once";
    a.GoToPosition(Vec3(1.f, 0.f, 1.f), false);
    EXPECT_FALSE(a.orderedMove);

    a.target = &player();
    a.ChangeFaction(3);
    EXPECT_FALSE(a.target);
    EXPECT_EQ(a.factionNum, 3);
}

// --- chance and what a scene may lack ------------------------------------

TEST_F(Spawn, ChanceZeroTakesTheAnimalOutOfTheRosterAndTheScene) {
    yard();
    // Chances of 1 and 0 are the two ends of the range, which keeps the outcome free of luck.
    AI& kept = animal("Kept", Vec3(0.f), [](AI& ai) { ai.randomSpawnChance = 1.f; });
    AI& gone = animal("Gone", Vec3(3.f, 0.f, 0.f), [](AI& ai) { ai.randomSpawnChance = 0.f; });
    // The Ref is taken while the object exists and reads as empty once it is destroyed. The plain
    // reference `gone` must not be used after the frames below.
    Ref<GameObject> goneObject = &gone.gameObject();
    frames(2);
    EXPECT_FALSE(goneObject);
    EXPECT_EQ(roster->count(), 1u);
    EXPECT_TRUE(roster->contains(kept));
    run(2.0);
    EXPECT_FALSE(logLines->contains("Navmesh"));
}

TEST_F(Spawn, ASceneWithoutRosterSaysSoOnceAndTheAnimalsStillLive) {
    yard(false);
    AI& a = animal("A", Vec3(0.f));
    // The second animal misses the roster as well, so a count of one shows that the message is
    // given per scene and not per animal.
    animal("B", Vec3(2.f, 0.f, 0.f));
    run(2.0);
    EXPECT_EQ(logLines->count("\"NPC Manager\""), 1u);
    EXPECT_GT(a.spawnedAt(), 0.0);
}

TEST_F(Spawn, ASceneWithoutCameraControlSaysSoOnceAndTheAnimalsFindNoPlayer) {
    solid("Ground", Vec3(0.f, -0.5f, 0.f), Vec3(80.f, 1.f, 80.f), kit::kTerrainLayer);
    roster = &engine.createObject("NPC Manager").addComponent<NpcRoster>();
    // The player is built, but its camera gets no CameraControl. That component holds the link to
    // the player object, so the animals cannot find a player who is standing in the scene.
    buildPlayer(Vec3(0.f, 0.f, -10.f), false);
    NavWorld::of(engine).bake();
    AI& a = animal("A", Vec3(0.f));
    AI& hunter = animal("H", Vec3(3.f, 0.f, 0.f), [](AI& ai) { ai.huntPlayer = true; });
    run(2.0);
    EXPECT_EQ(logLines->count("no main camera with CameraControl"), 1u);
    EXPECT_FALSE(a.playerObj);
    EXPECT_FALSE(hunter.target);
    // Runs the sight test with neither player nor target; getting through it is the check.
    a.CanSeeTarget();
}

// With no player to hunt a hunter stands watch, and stays at it: its spawn
// sequence (which settles it on the mesh) runs once, not at every pass.
TEST_F(Spawn, AHunterWithoutAPlayerStandsWatchWithoutStartingAgain) {
    solid("Ground", Vec3(0.f, -0.5f, 0.f), Vec3(80.f, 1.f, 80.f), kit::kTerrainLayer);
    roster = &engine.createObject("NPC Manager").addComponent<NpcRoster>();
    NavWorld::of(engine).bake();
    AI& hunter = animal("H", Vec3(3.f, 0.f, 0.f), [](AI& ai) { ai.huntPlayer = true; });
    run(1.0);
    const double spawned = hunter.spawnedAt();
    // Without this, a spawn that never happened would compare 0 with 0 below and pass.
    ASSERT_GT(spawned, 0.0);
    run(3.0);
    EXPECT_EQ(hunter.spawnedAt(), spawned) << "the spawn sequence started again";
    EXPECT_EQ(logLines->count("it stands watch instead"), 1u);
}

TEST_F(Spawn, APlayerWithoutPlayerMotorIsNamedOnce) {
    solid("Ground", Vec3(0.f, -0.5f, 0.f), Vec3(80.f, 1.f, 80.f), kit::kTerrainLayer);
    roster = &engine.createObject("NPC Manager").addComponent<NpcRoster>();
    {
        Engine::Batch batch(engine);
        GameObject& cam = engine.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.addComponent<render::Camera>();
        GameObject& body = engine.createObject("Bare Player");
        // CameraControl does point to a player here, so the object is found and only its motor is
        // absent.
        cam.addComponent<CameraControl>().playerObj = &body;
    }
    NavWorld::of(engine).bake();
    // Faction 2 has the player among its enemies, so the roster's choice at the end has to
    // consider a player without stance or sprint flags.
    AI& a = animal("A", Vec3(0.f), [](AI& ai) { ai.factionNum = 2; });
    animal("B", Vec3(2.f, 0.f, 0.f));
    run(2.0);
    EXPECT_EQ(logLines->count("has no PlayerMotor"), 1u);
    EXPECT_TRUE(logLines->contains("\"Bare Player\""));
    EXPECT_FALSE(a.playerMotor);
    a.CanSeeTarget();
    roster->ChooseTarget(a.gameObject(), a, a.transform().position(), 30.f, 2);
}

TEST_F(Spawn, AnAnimatorWithoutAParameterOnlyLogs) {
    yard();
    AI& a = animal("Odd", Vec3(0.f));
    auto partial = std::make_shared<AnimatorController>("partial");
    partial->parameter("Idle");
    partial->state("Idle", 1.f);
    a.AnimatorComponent->setController(partial);
    // Enabling first ran with the fixture's controller. Switching off and on makes it run again
    // with the partial one, which knows Idle but neither Walk nor Run. No frame has passed yet, so
    // the spawn time checked below belongs to this second start.
    a.gameObject().setActive(false);
    a.gameObject().setActive(true);
    run(1.5);
    a.SetSpeed(0.f);
    EXPECT_TRUE(logLines->contains("Walk"));
    EXPECT_GT(a.spawnedAt(), 0.0);
}

TEST_F(Spawn, AFallenAnimalStopsNeitherShotsNorSight) {
    yard();
    AI& a = animal("Deer", Vec3(0.f));
    run(1.5);
    auto* body = a.gameObject().getComponent<BoxCollider>();
    ASSERT_TRUE(body->enabled());
    a.DamageReceiverComponent->ApplyDamage(500.f, Vec3(0.f, 0.f, 1.f), Vec3(0.f, 0.5f, 0.f), nullptr);
    ASSERT_TRUE(a.DamageReceiverComponent->dead);
    frames(1);
    EXPECT_FALSE(body->enabled());
    RaycastHit hit;
    // The ray starts at z = -5, half a metre up, and runs 10 m along +z through the place where
    // the animal stood. It asks for the animal's layer alone, so a hit would mean the body still
    // stops shots.
    EXPECT_FALSE(PhysicsWorld::of(engine).raycast(Vec3(0.f, 0.5f, -5.f), Vec3(0.f, 0.f, 1.f), hit, 10.f,
                                                  layerMask({kit::kNpcLayer})));
}

// --- guides in the view ------------------------------------------------------

class Guides : public AITest {
protected:
    // The renderer is provided before the yard and the animals are made, so it is in place when
    // they first draw.
    void SetUp() override {
        engine.provide(renderer);  // its lines only: nothing is drawn here
        yard();
    }
    // The colour of the segment from `from` to `to`, or none.
    std::optional<Vec4> segment(const Vec3& from, const Vec3& to) const {
        // End points are compared exactly, so callers must pass the same values the drawing used.
        // The first match wins, which matters when older lines are still in the list.
        for (const auto& s : renderer->debugLines().segments())
            if (s.from == from && s.to == to) return s.color;
        return std::nullopt;
    }
    std::shared_ptr<render::Renderer> renderer = std::make_shared<render::Renderer>();
};

TEST_F(Guides, AreDrawnOnlyWhenAskedAndTheAimLineTurnsRedWhenBlocked) {
    AI& quiet = animal("Quiet", Vec3(-4.f, 0.f, 0.f));
    frames(5);
    EXPECT_TRUE(renderer->debugLines().empty());
    quiet.drawDebugGizmos = true;
    // No target has been seen, so the end of the aim line is set by hand, 8 m ahead of the eye.
    quiet.lastVisibleTargetPosition = quiet.eyePoint() + Vec3(0.f, 0.f, 8.f);
    frames(1);
    const Vec3 eye = quiet.eyePoint();
    EXPECT_EQ(segment(eye, quiet.lastVisibleTargetPosition), Vec4(0.f, 1.f, 0.f, 1.f));
    EXPECT_FALSE(segment(eye, eye + Vec3(0.f, 1.f, 0.f))) << "no target, no target line";

    // The rock is centred 4 m ahead, half way along the 8 m aim line.
    solid("Rock", eye + Vec3(0.f, 0.f, 4.f), Vec3(2.f, 2.f, 1.f));
    PhysicsWorld::of(engine).syncTransforms();
    quiet.target = &player();
    // segment() returns the first match, so a green line left from the earlier frame could hide
    // the red one between the same points.
    renderer->debugLines().clear();
    frames(1);
    EXPECT_EQ(segment(quiet.eyePoint(), quiet.lastVisibleTargetPosition), Vec4(1.f, 0.f, 0.f, 1.f));
    const Vec3 playerEye = player().transform().position() + Vec3(0.f, quiet.targetEyeHeight, 0.f);
    EXPECT_TRUE(segment(quiet.eyePoint(), playerEye)) << "the line to the target's eye";
}

}  // namespace
}  // namespace tq::test
