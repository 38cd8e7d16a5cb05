// Gait: the locomotion parameters and footstep interval SetSpeed picks, the
// footstep loop, and the model's yaw between standing and moving.
#include "ai_fixture.h"

namespace tq::test {
namespace {

class Gait : public AITest {
protected:
    // The mesh has to be baked before onPath asks the agent for a path.
    void SetUp() override { yard(); }
    // A settled animal with its loops held, walking a path across the yard.
    AI& onPath(const Setup& setup = {}, bool separateModel = false) {
        AI& a = animal("Deer", Vec3(0.f), [&](AI& ai) {
            ai.walkSpeed = 1.5f;
            ai.runSpeed = 5.f;
            ai.walkStepTime = 0.5f;
            ai.runStepTime = 0.25f;
            // Runs after the defaults above, so a test can override them, as the footstep cases do
            // with walkStepTime.
            if (setup) setup(ai);
        }, separateModel);
        // Stops the animal's own sequences, so the footstep tests have to start PlayFootSteps
        // themselves.
        settleAndHold(a);
        // About 28 m from the origin, so an animal walking at 1 m/s is still on its path after the
        // few seconds a test counts.
        a.agent->setDestination(Vec3(20.f, 0.f, 20.f));
        EXPECT_TRUE(a.agent->hasPath());
        return a;
    }
    static void expectLocomotion(AI& a, bool idle, bool walk, bool run) {
        EXPECT_EQ(param(a, "Idle"), idle);
        EXPECT_EQ(param(a, "Walk"), walk);
        EXPECT_EQ(param(a, "Run"), run);
    }
    // Footsteps played over `seconds`: the loop hands the source a clip for
    // each step, which is taken back at once.
    int countSteps(AI& a, double seconds) {
        audio::AudioSource* fx = AITestAccess::footsteps(a);
        int steps = 0;
        // Adding 0.5 rounds to the nearest frame: 2 s gives 128 frames of 1/64 s.
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5); ++i) {
            frames(1);
            if (fx->clip) {
                ++steps;
                EXPECT_EQ(fx->volume, a.footStepVol);
                EXPECT_EQ(fx->pitch, 1.f);
                // Clearing the clip makes the next step visible even when it plays the same clip;
                // left in place, it would count as a step on every frame.
                fx->clip = nullptr;
            }
        }
        return steps;
    }
};

struct SpeedCase {
    const char* name;
    float speed;
    // False drops the path before SetSpeed is called, so even a running speed has to stand.
    bool path;
    bool idle, walk, run;
    // Seconds between steps: 0.5 and 0.25 are the walk and run step times from onPath, and -1
    // means standing.
    float interval;
};

class Speeds : public Gait, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(Speeds, PickTheLocomotionStateAndFootstepInterval) {
    const SpeedCase& c = GetParam();
    AI& a = onPath();
    if (!c.path) a.agent->resetPath();
    a.SetSpeed(c.speed);
    expectLocomotion(a, c.idle, c.walk, c.run);
    EXPECT_EQ(a.currentStepInterval(), c.interval);
}

INSTANTIATE_TEST_SUITE_P(Cases, Speeds,
                         ::testing::Values(SpeedCase{"exactlyWalkSpeedWalks", 1.5f, true, false, true, false, 0.5f},
                                           SpeedCase{"aboveWalkSpeedRuns", 1.51f, true, false, false, true, 0.25f},
                                           SpeedCase{"slowWalk", 0.2f, true, false, true, false, 0.5f},
                                           SpeedCase{"zeroStands", 0.f, true, true, false, false, -1.f},
                                           SpeedCase{"noPathStands", 5.f, false, true, false, false, -1.f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Gait, StandingDuringOrJustAfterAStrikeTouchesNoLocomotionParameter) {
    AI& a = onPath();
    a.SetSpeed(5.f);
    expectLocomotion(a, false, false, true);
    AITestAccess::attackFinished(a) = false;
    // Run stays set from the speed of 5, which shows that the call left the parameters alone; the
    // step interval still drops to -1.
    a.SetSpeed(0.f);
    expectLocomotion(a, false, false, true);
    EXPECT_EQ(a.currentStepInterval(), -1.f);
    AITestAccess::attackFinished(a) = true;
    // The strike is over, but its settling time lies a second ahead on the engine clock, which
    // alone must hold Idle back.
    a.attackTime = static_cast<float>(now() + 1.0);
    a.SetSpeed(0.f);
    expectLocomotion(a, false, false, true);
    // 70 frames, about 1.09 s, which takes the clock just past attackTime.
    run(1.1);
    a.SetSpeed(0.f);
    expectLocomotion(a, true, false, false);
}

// --- footsteps ---------------------------------------------------------------

struct StepCase {
    const char* name;
    bool clips;
    float walkStepTime;
    int steps;  // over 2 s of walking
};

class Footsteps : public Gait, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Footsteps, PlayAtTheGaitsIntervalOnlyWithClipsAndAPositiveInterval) {
    const StepCase& c = GetParam();
    AI& a = onPath([&](AI& ai) {
        if (c.clips) ai.footSteps = {clip("step1"), clip("step2")};
        ai.walkStepTime = c.walkStepTime;
    });
    a.startSequence(a.PlayFootSteps());
    // Below the walkSpeed of 1.5, so the interval in use is walkStepTime.
    a.SetSpeed(1.f);
    const int steps = countSteps(a, 2.0);
    // No steps means exactly none. A walking count depends on where in an interval the 2 s begin,
    // so 2 / 0.5 = 4 steps may come out as 3 to 5.
    if (c.steps == 0)
        EXPECT_EQ(steps, 0);
    else
        EXPECT_NEAR(steps, c.steps, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Footsteps,
                         ::testing::Values(StepCase{"walking", true, 0.5f, 4},
                                           StepCase{"emptyList", false, 0.5f, 0},
                                           StepCase{"zeroInterval", true, 0.f, 0},
                                           StepCase{"negativeInterval", true, -1.f, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Gait, StandingStopsTheFootstepsAndAMissingClipIsHarmless) {
    AI& a = onPath([&](AI& ai) { ai.footSteps = {clip("step")}; });
    a.startSequence(a.PlayFootSteps());
    a.SetSpeed(1.f);
    EXPECT_GT(countSteps(a, 1.0), 0);
    a.SetSpeed(0.f);
    EXPECT_EQ(countSteps(a, 1.5), 0);
    // Unlike the emptyList case, there is an entry to pick here, but it holds no clip. The walking
    // speed is set again so that standing cannot explain the zero count.
    a.footSteps = {nullptr};
    a.SetSpeed(1.f);
    EXPECT_EQ(countSteps(a, 1.0), 0) << "a list of missing clips plays nothing";
}

// --- the model's yaw ---------------------------------------------------------

class ModelYaw : public Gait {
protected:
    // An attack time far ahead keeps the watch loop from moving the animal
    // (and from setting its gait), so the cases set the gait themselves.
    static constexpr float kStill = 1e6f;

    // Seconds the model takes to reach `yaw` (-1 beyond 3 s).
    float secondsToReach(AI& a, float yaw) {
        // 192 frames make the 3 s. The exact comparison relies on the turn ending on the offset
        // itself, not merely near it.
        for (int i = 1; i <= 192; ++i) {
            frames(1);
            if (a.currentYaw() == yaw) return static_cast<float>(i * kDt);
        }
        return -1.f;
    }
    static float modelYaw(AI& a) {
        // The local rotation leaves out the animal's own heading when the model is a child object.
        return math::eulerAngles(a.objectWithAnims->transform().localRotation()).y;
    }
};

TEST_F(ModelYaw, SwitchesNinetyDegreesInHalfASecondWithOneLoopPerAgent) {
    AI& a = animal("Deer", Vec3(0.f), [](AI& ai) {
        ai.idleYaw = 0.f;
        ai.movingYaw = 90.f;
        ai.attackTime = kStill;
    }, true);
    // A second spawn on top of the agent's own must not add a second loop.
    run(0.5);
    // Another loop moving the same yaw would shorten the half-second switches measured below.
    a.startSequence(a.SpawnNPC());
    run(0.5);
    ASSERT_GT(a.spawnedAt(), 0.0);
    // The spawn's travel order to its own spot walked it: idle offset first.
    AITestAccess::stepInterval(a) = -1.f;
    // Longer than a whole switch, so the model is back at the idle offset even if the walk had
    // turned it fully.
    run(0.6);
    ASSERT_NEAR(modelYaw(a), 0.f, 1e-3f);
    // The step interval decides the offset: a positive one counts as moving, -1 as standing.
    AITestAccess::stepInterval(a) = 0.5f;
    // 90 degrees in 32 frames of 1/64 s, about 2.8 degrees a frame.
    EXPECT_FLOAT_EQ(secondsToReach(a, 90.f), 0.5f);
    EXPECT_NEAR(modelYaw(a), 90.f, 1e-3f);
    AITestAccess::stepInterval(a) = -1.f;
    EXPECT_FLOAT_EQ(secondsToReach(a, 0.f), 0.5f);
    EXPECT_NEAR(modelYaw(a), 0.f, 1e-3f);
}

TEST_F(ModelYaw, EqualOffsetsKeepOneYawAndAnOwnModelRunsNoLoop) {
    AI& fixed = animal("Fixed", Vec3(0.f), [](AI& ai) {
        ai.idleYaw = ai.movingYaw = -30.f;
        ai.attackTime = kStill;
    }, true);
    run(0.5);
    // Moving, standing and moving again, so both changes of gait are covered.
    for (float interval : {0.5f, -1.f, 0.25f}) {
        AITestAccess::stepInterval(fixed) = interval;
        run(0.3);
        EXPECT_FLOAT_EQ(fixed.currentYaw(), -30.f);
    }

    // Without a separate model, objectWithAnims is the animal itself, and a yaw offset would turn
    // the whole animal.
    AI& own = animal("Own", Vec3(4.f, 0.f, 0.f), [](AI& ai) {
        // Differs from the yaw of 0 expected below, so a running loop would show.
        ai.movingYaw = 90.f;
        ai.attackTime = kStill;
    });
    run(0.5);
    ASSERT_GT(own.spawnedAt(), 0.0);
    const Quat before = own.transform().localRotation();
    AITestAccess::stepInterval(own) = 0.5f;
    // Twice the time of a full switch, so a turn could not be missed for being late.
    run(1.0);
    EXPECT_EQ(own.currentYaw(), 0.f);
    EXPECT_EQ(own.transform().localRotation(), before);
}

}  // namespace
}  // namespace tq::test
