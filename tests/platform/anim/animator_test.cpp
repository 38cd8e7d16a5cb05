/*
 * Runs an Animator inside whole engine frames and checks which state it is in, how far its time
 * has gone and which poses it hands out. The fixture builds one object with a five-state
 * controller, and run() steps the engine, which advances the animators and calls the pose hook.
 * The hook appends each pose to a list, so tests can read either the animator's current state or
 * the last pose delivered. Setting a parameter does not move the animator by itself: a transition
 * is taken in a later frame, so tests run at least one frame before they check the state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/anim/animator_system.h"
#include "platform/engine/engine.h"

namespace tq::test {
namespace {

// One frame; run(kDt) steps the engine exactly once.
constexpr double kDt = 1.0 / 60.0;

// The animal controller the game's agents drive.
std::shared_ptr<AnimatorController> animalController() {
    auto c = std::make_shared<AnimatorController>("Animal");
    // Idle alone starts as true. The attack's parameter is "Attacking" while its state is
    // "Attack"; for the other states both names agree.
    c->parameter("Idle", true)
        .parameter("Walk")
        .parameter("Run")
        .parameter("Attacking")
        .parameter("Dead");
    c->state("Idle", 2.f)
        .state("Walk", 1.f)
        .state("Run", 0.5f)
        .state("Attack", 0.8f, false)
        .state("Dead", 1.5f, false);
    c->transitionFromAny("Dead", {{"Dead", true}}, 0.1f);
    // Requiring Dead to be false keeps this rule and the one above from matching together, so
    // death wins over an attack whatever order the rules are tried in.
    c->transitionFromAny("Attack", {{"Attacking", true}, {"Dead", false}});
    const char* gaits[] = {"Idle", "Walk", "Run"};
    // Gives six transitions, one for each ordered pair of different gaits. Each looks only at the
    // flag of the gait it leads to, so with all flags off no gait is left.
    for (const char* from : gaits)
        for (const char* to : gaits)
            if (std::string(from) != to) c->transition(from, to, {{to, true}});
    // A fade of 0 and an exit time of 1, in clip lengths: even with Attacking off, the attack is
    // left only after its full 0.8 s.
    c->transition("Attack", "Idle", {{"Attacking", false}}, 0.f, 1.f);
    return c;
}

class AnimatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.log().addSink(log);
        GameObject& o = engine.createObject("Deer");
        animator = &o.addComponent<Animator>(animalController());
        // Poses are copied into the list, so earlier ones can still be compared after later
        // frames.
        animator->setPoseHook([this](const AnimatorPose& p) { poses.push_back(p); });
    }
    void run(double seconds) {
        // The small slack keeps rounding in the summed steps from adding a frame: run(0.1) is 6
        // frames.
        for (double t = 0; t < seconds - 1e-9; t += kDt) engine.step(kDt);
    }
    std::string state() const { return std::string(animator->currentState().name); }

    Engine engine;
    std::shared_ptr<CaptureSink> log = std::make_shared<CaptureSink>();
    Animator* animator = nullptr;
    std::vector<AnimatorPose> poses;
};

// --- transitions --------------------------------------------------------------------

struct Step {
    // All of these are set before any frame runs, so the animator sees them as one change.
    std::vector<std::pair<const char*, bool>> set;
    const char* expected;
};
struct TransitionCase {
    const char* name;
    std::vector<Step> steps;
};

// Takes the animator and controller from AnimatorTest and adds one table row per test, so each row
// starts with a fresh engine in Idle.
class AnimatorTransitions : public AnimatorTest,
                            public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(AnimatorTransitions, FollowTheParameters) {
    EXPECT_EQ(state(), "Idle");
    int n = 0;
    for (const Step& s : GetParam().steps) {
        for (auto [p, v] : s.set) animator->setBool(p, v);
        // 0.1 s is long enough for a transition to be taken, yet far shorter than the 0.8 s
        // attack, so two steps in a row still fall within it.
        run(0.1);
        EXPECT_EQ(state(), s.expected) << "step " << n;
        ++n;
    }
    // A misspelt parameter in the table would change nothing and could let a step pass by
    // accident; the log gives it away.
    EXPECT_FALSE(log->contains("has no parameter"));
}

// In attackHoldsUntilItsClipEnds the second step ends about 0.2 s into the 0.8 s clip, so the
// state must still be Attack. In deathWins the last step raises Idle while Dead stays set, and no
// gait transition starts from Dead.
INSTANTIATE_TEST_SUITE_P(
    Gaits, AnimatorTransitions,
    ::testing::Values(TransitionCase{"walkThenIdle",
                                     {{{{"Idle", false}, {"Walk", true}}, "Walk"},
                                      {{{"Walk", false}, {"Idle", true}}, "Idle"}}},
                      TransitionCase{"walkToRun",
                                     {{{{"Idle", false}, {"Walk", true}}, "Walk"},
                                      {{{"Walk", false}, {"Run", true}}, "Run"}}},
                      // With every locomotion flag off (an attack just ended) nothing moves.
                      TransitionCase{"allOffStays",
                                     {{{{"Idle", false}}, "Idle"},
                                      {{{"Walk", true}}, "Walk"},
                                      {{{"Walk", false}}, "Walk"}}},
                      TransitionCase{"attackHoldsUntilItsClipEnds",
                                     {{{{"Idle", false}, {"Attacking", true}}, "Attack"},
                                      {{{"Attacking", false}, {"Idle", true}}, "Attack"}}},
                      TransitionCase{"deathWins",
                                     {{{{"Idle", false}, {"Run", true}}, "Run"},
                                      {{{"Dead", true}, {"Attacking", true}}, "Dead"},
                                      {{{"Run", false}, {"Idle", true}}, "Dead"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AnimatorTest, AnExitTimeWaitsForTheClip) {
    animator->setBool("Idle", false);
    animator->setBool("Attacking", true);
    run(kDt);
    ASSERT_EQ(state(), "Attack");
    animator->setBool("Attacking", false);
    // About 0.7 s into the attack, just short of its exit time.
    run(0.7);
    EXPECT_EQ(state(), "Attack");
    run(0.2);  // 0.8 s clip done
    // Idle's own parameter is still false: leaving the attack depends only on Attacking being off
    // and the clip being done.
    EXPECT_EQ(state(), "Idle");
}

TEST_F(AnimatorTest, ATransitionFromAnyStateDoesNotRestartItsTarget) {
    animator->setBool("Dead", true);
    run(1.0);
    ASSERT_EQ(state(), "Dead");
    // Dead stays true, so the any-state rule matches in every frame. Were its target entered again
    // each time, the time would stay near 0 instead of reaching 1.0 / 1.5 = 0.67.
    EXPECT_NEAR(animator->currentState().normalizedTime, 1.0 / 1.5, 0.03);
}

// --- time ---------------------------------------------------------------------------

TEST_F(AnimatorTest, NormalizedTimeCountsClipLengths) {
    animator->setBool("Idle", false);
    animator->setBool("Walk", true);
    run(kDt);
    ASSERT_EQ(state(), "Walk");
    run(1.5);
    Animator::StateInfo s = animator->currentState();
    // The frame that enters the state also counts towards its time, hence the extra kDt.
    EXPECT_NEAR(s.normalizedTime, 1.5 + kDt, 1e-3);
    EXPECT_FLOAT_EQ(s.length, 1.f);
    EXPECT_TRUE(s.loop);
    ASSERT_FALSE(poses.empty());
    EXPECT_EQ(poses.back().state, "Walk");
    EXPECT_NEAR(poses.back().phase, 0.5 + kDt, 1e-3);  // wrapped
}

TEST_F(AnimatorTest, AOneShotClipHoldsItsLastPose) {
    animator->setBool("Dead", true);
    run(3.0);
    // 3 s of a 1.5 s clip is about 2: normalized time goes on counting past the end, while the
    // phase handed to the pose stops at 1.
    EXPECT_GT(animator->currentState().normalizedTime, 1.9f);
    EXPECT_FLOAT_EQ(poses.back().phase, 1.f);
}

TEST_F(AnimatorTest, CrossFadesHandBothStatesToThePose) {
    animator->setBool("Dead", true);  // 0.1 s fade from Idle
    run(kDt);
    EXPECT_TRUE(animator->isInTransition());
    EXPECT_EQ(poses.back().state, "Dead");
    EXPECT_EQ(poses.back().previousState, "Idle");
    float first = poses.back().weight;
    run(0.05);
    EXPECT_GT(poses.back().weight, first);
    // About 0.17 s since the change, past the 0.1 s fade.
    run(0.1);
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_FLOAT_EQ(poses.back().weight, 1.f);
    // -1 marks a pose with no previous state left to blend from.
    EXPECT_EQ(poses.back().previousIndex, -1);
}

TEST_F(AnimatorTest, SpeedAndTimeScaleHoldTime) {
    run(0.5);
    float t = animator->currentState().normalizedTime;
    animator->speed = 0.f;
    run(0.5);
    EXPECT_FLOAT_EQ(animator->currentState().normalizedTime, t);
    animator->speed = 2.f;
    // Speed is 2 here, yet time still stands, because the time scale and the speed are multiplied.
    engine.time().setTimeScale(0.0);
    run(0.5);
    EXPECT_FLOAT_EQ(animator->currentState().normalizedTime, t);
    engine.time().setTimeScale(1.0);
    run(0.5);
    // 0.5 s at speed 2 is 1 s of animation, half of Idle's 2 s.
    EXPECT_NEAR(animator->currentState().normalizedTime, t + 0.5f, 0.02f);  // 1 s of a 2 s clip
}

// --- parameters and lifecycle ---------------------------------------------------------

TEST_F(AnimatorTest, AnUnknownParameterLogsOnceAndChangesNothing) {
    animator->setBool("Walk", true);
    for (int i = 0; i < 3; ++i) animator->setBool("Runing", true);
    EXPECT_FALSE(animator->getBool("Runing"));
    // Three calls with the same unknown name give one message.
    EXPECT_EQ(log->count("has no parameter \"Runing\""), 1u);
    EXPECT_TRUE(animator->getBool("Walk"));
    EXPECT_TRUE(animator->getBool("Idle"));
    EXPECT_FALSE(animator->getBool("Run"));
    animator->setBool("Jump", false);
    // A different unknown name gets a message of its own, even when it is set to false.
    EXPECT_EQ(log->count("has no parameter"), 2u);
}

TEST_F(AnimatorTest, WithoutAControllerItOnlyLogs) {
    GameObject& o = engine.createObject("Statue");
    Animator& bare = o.addComponent<Animator>();
    bare.setBool("Idle", true);
    EXPECT_FALSE(bare.getBool("Idle"));
    run(0.1);
    EXPECT_EQ(bare.currentState().name, "");
    // Setting, reading and stepping without a controller share a single message.
    EXPECT_EQ(log->count("no controller"), 1u);
}

TEST_F(AnimatorTest, EnablingStartsAgainAtTheFirstStateKeepingParameters) {
    animator->setBool("Idle", false);
    animator->setBool("Run", true);
    run(0.3);
    ASSERT_EQ(state(), "Run");
    animator->gameObject().setActive(false);
    animator->gameObject().setActive(true);
    // Switching the object back on resets state and time at once. The parameters survive, so Run
    // is entered again in the next frame.
    EXPECT_EQ(state(), "Idle");
    EXPECT_FLOAT_EQ(animator->currentState().normalizedTime, 0.f);
    EXPECT_TRUE(animator->getBool("Run"));
    run(kDt);
    EXPECT_EQ(state(), "Run");
}

TEST_F(AnimatorTest, OnlyActiveAnimatorsAdvance) {
    GameObject& o = engine.createObject("Boar");
    Animator& other = o.addComponent<Animator>(animalController());
    EXPECT_EQ(AnimatorSystem::of(engine).animatorCount(), 2u);
    other.setEnabled(false);
    // A disabled animator leaves the system's count, and its time stays at 0 below.
    EXPECT_EQ(AnimatorSystem::of(engine).animatorCount(), 1u);
    run(0.5);
    EXPECT_FLOAT_EQ(other.currentState().normalizedTime, 0.f);
    EXPECT_GT(animator->currentState().normalizedTime, 0.2f);
    engine.destroy(&animator->gameObject());
    // The object is destroyed by the end of this frame, so the animator pointer must not be used
    // afterwards. The other one is still disabled, which leaves a count of 0.
    run(kDt);
    EXPECT_EQ(AnimatorSystem::of(engine).animatorCount(), 0u);
}

}  // namespace
}  // namespace tq::test
