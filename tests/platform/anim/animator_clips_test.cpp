// An animator with a model's clips: lengths and normalized time from the
// clips, cross-fades between clips' poses, the idle's variant, an overlay
// on top, and a state whose clip is missing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace tq::test {
namespace {

constexpr float kDt = 1.f / 60.f;

// One joint; each clip moves it along x at a speed of its own, so the
// joint's x says which clip played for how long.
anim::Clip slide(std::string name, float length, float metresPerSecond) {
    anim::Clip c;
    c.name = std::move(name);
    c.length = length;
    anim::Channel ch;
    ch.joint = 0;
    ch.path = anim::Channel::Path::Translation;
    // Two keys are enough: between them x grows with time, so x = speed * time. A clip of 0.8 s at
    // 3 m/s ends at x = 2.4.
    ch.times = {0.f, length};
    ch.values = {Vec4(0.f), Vec4(metresPerSecond * length, 0.f, 0.f, 0.f)};
    c.channels.push_back(ch);
    return c;
}

std::shared_ptr<const anim::Skeleton> oneJoint() {
    auto s = std::make_shared<anim::Skeleton>();
    // A root joint (parent -1) with an identity matrix, so the translation read back from its skin
    // matrix is the x the clips gave it, with nothing else mixed in.
    s->joints.push_back({"root", -1, {}, Mat4(1.f)});
    return s;
}

class AnimatorClips : public ::testing::Test {
  protected:
    AnimatorClips() {
        // Attached before an animator exists, so that messages logged while clips are being set
        // are captured too.
        log = std::make_shared<CaptureSink>();
        engine.log().addSink(log);
    }
    Animator& make(float grazeChance, std::vector<anim::Clip> clips) {
        return make(engine, grazeChance, std::move(clips));
    }
    // Takes the engine as a parameter so that a test can build the same animal in a second engine
    // and compare the two.
    static Animator& make(Engine& in, float grazeChance, std::vector<anim::Clip> clips) {
        auto c = std::make_shared<AnimatorController>("Test");
        c->parameter("Idle", true).parameter("Walk").parameter("Attacking");
        // The 9 s given to each state matches no clip length used in these tests. A state that
        // reports 9 is therefore using the controller's length, not a clip's.
        c->state("Idle", 9.f).variant("Graze", grazeChance);
        c->state("Walk", 9.f);
        // The state and its clip have different names here: the state "Attacking" plays the clip
        // "Attack", so messages about it carry both names.
        c->state("Attacking", 9.f, false).clip("Attack");
        c->transition("Idle", "Walk", {{"Walk", true}}, 0.5f);
        c->transition("Walk", "Idle", {{"Walk", false}}, 0.5f);
        c->transitionFromAny("Attacking", {{"Attacking", true}});
        Engine::Batch batch(in);
        Animator& a = in.createObject("Animal").addComponent<Animator>(c);
        // "test.glb" is the model name that the missing-clip message quotes, and every animator
        // made here shares it.
        a.setClips(oneJoint(), std::make_shared<std::vector<anim::Clip>>(std::move(clips)), "test.glb");
        return a;
    }
    static std::vector<anim::Clip> idleAndGraze() {
        // Idle and Graze both last 0.5 s, so loop boundaries fall at the same times whichever of
        // the two is drawn.
        return {slide("Idle", 0.5f, 1.f), slide("Graze", 0.5f, 5.f), slide("Walk", 1.f, 0.f),
                slide("Attack", 0.6f, 0.f)};
    }
    // The clip each of `loops` half-second loops plays: 'I'dle or 'G'raze.
    static std::string draws(Animator& a, int loops) {
        std::string out;
        for (int k = 0; k < loops; ++k) {
            // 30 frames of 1/60 s make one 0.5 s loop. The first letter identifies the clip
            // because the names in idleAndGraze() start with different letters.
            for (int f = 0; f < 30; ++f) a.advance(kDt);
            out += a.currentClip().front();
        }
        return out;
    }
    // glm matrices are stored by column, so [3] is the translation; front() is the only joint.
    static float x(const Animator& a) { return a.skinMatrices()->front()[3].x; }
    void run(Animator& a, float seconds) {
        // The 1e-4 slack absorbs the rounding of the summed float steps. Without it, one second
        // could come out as 61 steps instead of 60.
        for (float t = 0.f; t < seconds - 1e-4f; t += kDt) a.advance(kDt);
    }
    Engine engine;
    std::shared_ptr<CaptureSink> log;
};

TEST_F(AnimatorClips, LengthAndNormalizedTimeComeFromTheClip) {
    Animator& a = make(0.f, {slide("Idle", 2.f, 1.f), slide("Walk", 0.8f, 3.f), slide("Attack", 0.6f, 0.f)});
    run(a, 1.f);
    EXPECT_FLOAT_EQ(a.currentState().length, 2.f);
    EXPECT_NEAR(a.currentState().normalizedTime, 0.5f, 0.02f);
    EXPECT_NEAR(x(a), 1.f, 0.02f) << "one second into a 1 m/s clip";
    a.setBool("Walk", true);
    run(a, 2.f);
    EXPECT_TRUE(a.isInState("Walk"));
    EXPECT_FLOAT_EQ(a.currentState().length, 0.8f);
    // Normalized time is not wrapped for a looping clip: 2 s of a 0.8 s clip gives 2.5. It counts
    // from the start of the fade into Walk, not from its end.
    EXPECT_NEAR(a.currentState().normalizedTime, 2.f / 0.8f, 0.05f);
}

TEST_F(AnimatorClips, ACrossFadeBlendsTheTwoClipsPoses) {
    Animator& a = make(0.f, {slide("Idle", 4.f, 1.f), slide("Walk", 4.f, -1.f), slide("Attack", 1.f, 0.f)});
    run(a, 1.f);  // idle at x = 1
    a.setBool("Walk", true);
    run(a, 0.25f);  // half the 0.5 s fade: idle at 1.25, walk at -0.25
    ASSERT_TRUE(a.isInTransition());
    // Both clips keep running during the fade, so the expected x is 0.625 - 0.125 = 0.5.
    EXPECT_NEAR(x(a), 0.5f * 1.25f + 0.5f * -0.25f, 0.04f);
    // Now 0.75 s since the walk began, past the 0.5 s fade; at -1 m/s the walk alone stands at
    // -0.75.
    run(a, 0.5f);
    EXPECT_FALSE(a.isInTransition());
    EXPECT_NEAR(x(a), -0.75f, 0.04f) << "the walk alone";
}

// Chance 1 makes the draw certain and chance 0 rules it out, so neither half of the test depends
// on luck. The variant changes the clip and the reported length but not the state.
TEST_F(AnimatorClips, TheIdleTakesItsVariantForOneLoopAndComesBack) {
    Animator& sure = make(1.f, {slide("Idle", 1.f, 1.f), slide("Graze", 2.f, 5.f), slide("Walk", 1.f, 0.f),
                                slide("Attack", 1.f, 0.f)});
    EXPECT_EQ(sure.currentClip(), "Idle");
    // The idle's loop ends at 1 s, so this stops 0.1 s into the graze.
    run(sure, 1.1f);
    EXPECT_EQ(sure.currentClip(), "Graze") << "at the end of a loop the variant comes";
    EXPECT_TRUE(sure.isInState("Idle")) << "still the idle state for the agent";
    EXPECT_FLOAT_EQ(sure.currentState().length, 2.f);
    // At 3.1 s in all: the 2 s graze ran from 1 s to 3 s, and the idle is 0.1 s into its next
    // loop.
    run(sure, 2.f);
    EXPECT_EQ(sure.currentClip(), "Idle") << "one loop of it, then back";
    Animator& never = make(0.f, {slide("Idle", 1.f, 1.f), slide("Graze", 2.f, 5.f), slide("Walk", 1.f, 0.f),
                                 slide("Attack", 1.f, 0.f)});
    run(never, 5.f);
    EXPECT_EQ(never.currentClip(), "Idle");
}

// Where an animal's head is decides where a round lands: a run replayed
// with the same script must graze the same animals at the same moments,
// wherever the heap put them; a herd's animals still graze apart.
TEST_F(AnimatorClips, TheVariantIsDrawnAlikeInEveryRunAndApartInAHerd) {
    Animator& first = make(0.5f, idleAndGraze());
    Animator& neighbour = make(0.5f, idleAndGraze());
    // A second engine that creates the same two objects in the same order, so each animator here
    // has its counterpart in the first engine.
    Engine replay;
    Animator& again = make(replay, 0.5f, idleAndGraze());
    Animator& neighbourAgain = make(replay, 0.5f, idleAndGraze());
    // With advance() called on one animator directly, its neighbour stands still meanwhile. 40
    // loops at an even chance are enough for both letters to turn up and for two animals to
    // differ.
    const std::string a = draws(first, 40), b = draws(neighbour, 40);
    EXPECT_EQ(draws(again, 40), a) << "the same object of a replay draws the same loops";
    EXPECT_EQ(draws(neighbourAgain, 40), b);
    EXPECT_NE(a, b) << "two animals of one herd graze at different moments";
    EXPECT_NE(a.find('G'), std::string::npos);
    EXPECT_NE(a.find('I'), std::string::npos);
}

TEST_F(AnimatorClips, AnOverlayAddsOnTopAndEnds) {
    Animator& a = make(0.f, {slide("Idle", 10.f, 1.f), slide("Walk", 1.f, 0.f), slide("Attack", 1.f, 0.f),
                             slide("Flinch", 0.5f, 2.f)});
    // The idle clip is 10 s long so that it does not wrap during the test, and its x stays equal
    // to the elapsed time.
    run(a, 1.f);
    a.playOverlay("Flinch");
    EXPECT_TRUE(a.overlayPlaying());
    run(a, 0.25f);
    EXPECT_NEAR(x(a), 1.25f + 0.5f, 0.05f) << "idle's 1.25 m plus the flinch's 0.5 m";
    // 0.75 s after the overlay began, past its 0.5 s length. Its offset disappears entirely, and
    // the idle has gone on to 1.75 s underneath.
    run(a, 0.5f);
    EXPECT_FALSE(a.overlayPlaying());
    EXPECT_NEAR(x(a), 1.75f, 0.05f) << "the idle alone again";
    EXPECT_TRUE(a.isInState("Idle"));
    // No clip has this name, so the call starts nothing and logs one message.
    a.playOverlay("Sneeze");
    EXPECT_FALSE(a.overlayPlaying());
    EXPECT_EQ(log->count("has no clip \"Sneeze\""), 1u);
}

TEST_F(AnimatorClips, AStateWhoseClipIsMissingLogsOnceAndHoldsTheRestPose) {
    Animator& a = make(0.f, {slide("Idle", 1.f, 1.f), slide("Walk", 1.f, 1.f)});
    // The message comes from setting the clips, before the state is ever entered.
    EXPECT_EQ(log->count("model \"test.glb\" has no clip \"Attack\" for animator state \"Attacking\""), 1u);
    a.setBool("Attacking", true);
    // A second animator with the same model name and the same gap must not add a second message.
    Animator& b = make(0.f, {slide("Idle", 1.f, 1.f), slide("Walk", 1.f, 1.f)});
    (void)b;
    EXPECT_EQ(log->count("has no clip \"Attack\""), 1u) << "once per model and clip";
    run(a, 0.5f);
    ASSERT_TRUE(a.isInState("Attacking"));
    EXPECT_FLOAT_EQ(a.currentState().length, 9.f) << "the controller's length stands in";
    EXPECT_FLOAT_EQ(x(a), 0.f) << "the rest pose";
}

}  // namespace
}  // namespace tq::test
