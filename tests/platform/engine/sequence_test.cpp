/*
 * Exercises the coroutine sequences and delayed calls that components run on the engine's
 * scheduler, and at the end the frame clock they depend on. A sequence runs at once up to its
 * first wait, and the scheduler then resumes it in a later frame. Runner notes what happened with
 * the frame number, so a test can compare both order and timing; at 1/60 s per frame, a wait of
 * 0.05 s ends three frames later. Many tests also check that the scheduler's count returns to
 * zero, so that ended and stopped sequences are not kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "probe.h"

namespace tq::test {
namespace {

// Runs sequences handed to it and notes when they resume.
class Runner : public Component {
  public:
    Journal notes;
    float speed = 0.f;  // metres per game second, integrated in update
    int updates = 0;

    // The tag is taken by value so that it lives in the coroutine's own frame. A reference to the
    // caller's temporary string would dangle after the first wait.
    Sequence waitThen(double s, std::string tag) {
        co_await wait(s);
        notes.push_back(tag + "@" + std::to_string(time().frameCount));
    }
    Sequence waitRealThen(double s, std::string tag) {
        co_await waitReal(s);
        notes.push_back(tag + "@" + std::to_string(time().frameCount));
    }
    // The note comes before the wait, so the first one is written in the frame the sequence
    // starts.
    Sequence frames(int n) {
        for (int i = 0; i < n; ++i) {
            notes.push_back("f" + std::to_string(time().frameCount));
            co_await nextFrame();
        }
    }
    Sequence child(double s) {
        notes.push_back("child begins");
        co_await wait(s);
        notes.push_back("child ends@" + std::to_string(time().frameCount));
    }
    Sequence parent(double s) {
        notes.push_back("parent begins");
        co_await child(s);
        notes.push_back("parent resumes@" + std::to_string(time().frameCount));
    }
    // co_return makes this a coroutine although it never waits, so awaiting it meets a sequence
    // that has already ended.
    Sequence instantChild() {
        notes.push_back("instant");
        co_return;
    }
    Sequence parentOfInstant() {
        co_await instantChild();
        notes.push_back("after instant@" + std::to_string(time().frameCount));
    }

  protected:
    void onCreate() override {
        // Registers the operation under a name, which is how invoke finds it.
        expose("Ping", [this] { notes.push_back("ping@" + std::to_string(time().frameCount)); });
    }
    void update() override {
        ++updates;
        transform().translate({speed * time().deltaTime, 0.f, 0.f});
    }
};

struct Sequences : EngineFixture {
    Runner& r = engine.createObject("R").addComponent<Runner>();
};

TEST_F(Sequences, WaitResumesAfterItsGameSeconds) {
    r.startSequence(r.waitThen(1.5, "done"));
    // 1.5 s is 90 frames of 1/60 s; one frame short of that, nothing may have happened.
    frames(89);
    EXPECT_TRUE(r.notes.empty());
    frames(1);
    EXPECT_EQ(r.notes, (Journal{"done@90"}));
}

TEST_F(Sequences, ZeroWaitStillYieldsAFrame) {
    r.startSequence(r.waitThen(0.0, "done"));
    EXPECT_TRUE(r.notes.empty()) << "a wait never resumes in the frame it began";
    frames(1);
    EXPECT_EQ(r.notes, (Journal{"done@1"}));
}

TEST_F(Sequences, NextFrameResumesOncePerFrame) {
    r.startSequence(r.frames(3));
    frames(3);
    // f0 is written inside startSequence, before any frame. The third frame resumes the loop once
    // more, only to find it finished.
    EXPECT_EQ(r.notes, (Journal{"f0", "f1", "f2"}));
}

TEST_F(Sequences, UntilResumesInTheFirstFrameItsConditionHolds) {
    bool open = false;
    // The runner and the flag are passed as parameters, not captured. The closure is a temporary
    // that dies at the end of this statement, while the parameters are kept in the coroutine's
    // frame until it ends.
    r.startSequence([](Runner& self, bool& gate) -> Sequence {
        co_await until([&] { return gate; });
        self.notes.push_back("open@" + std::to_string(self.time().frameCount));
    }(r, open));
    frames(5);
    open = true;
    frames(2);
    // The flag is set after frame 5, so frame 6 is the first to see it true.
    EXPECT_EQ(r.notes, (Journal{"open@6"}));
}

// Time scale 0: waits, delayed calls and per-frame integration stand still,
// while per-frame calls and real-time waits go on.
TEST_F(Sequences, TimeScaleZeroFreezesGameTimeOnly) {
    r.speed = 2.f;
    r.startSequence(r.waitThen(0.5, "game"));
    r.startSequence(r.waitRealThen(0.5, "real"));
    r.invoke("Ping", 0.5);
    engine.time().setTimeScale(0.0);
    // 120 frames are 2 s of real time. The real wait ends at 0.5 s, frame 30, while the game wait
    // and the delayed call use up none of theirs.
    frames(120);
    EXPECT_EQ(r.notes, (Journal{"real@30"}));
    EXPECT_EQ(r.updates, 120);
    EXPECT_FLOAT_EQ(r.transform().position().x, 0.f);
    EXPECT_EQ(engine.time().time, 0.0);
    EXPECT_GT(engine.time().unscaledTime, 1.9);

    engine.time().setTimeScale(1.0);
    frames(30);
    // The frozen waits start counting at frame 120 and need 30 more frames, hence 150. Moving 2
    // metres per second for that half second gives the position of 1.
    EXPECT_EQ(r.notes, (Journal{"real@30", "game@150", "ping@150"}));
    EXPECT_NEAR(r.transform().position().x, 1.f, 1e-4);
}

TEST_F(Sequences, AwaitingASequenceResumesWhenItEnds) {
    r.startSequence(r.parent(1.0));
    frames(60);
    // The parent goes on in the same frame its child ends, without losing a frame to the handover.
    EXPECT_EQ(r.notes,
              (Journal{"parent begins", "child begins", "child ends@60", "parent resumes@60"}));
}

TEST_F(Sequences, AwaitingAFinishedSequenceDoesNotSuspend) {
    r.startSequence(r.parentOfInstant());
    // No frame has run: both notes are written within startSequence.
    EXPECT_EQ(r.notes, (Journal{"instant", "after instant@0"}));
}

TEST_F(Sequences, StoppingTheParentStopsTheChild) {
    SequenceId id = r.startSequence(r.parent(1.0));
    frames(10);
    r.stopSequence(id);
    frames(120);
    EXPECT_EQ(r.notes, (Journal{"parent begins", "child begins"}));
    // The child was never started through startSequence, so nobody holds an id for it; stopping
    // the parent has to take it along.
    EXPECT_EQ(engine.scheduler().countFor(&r), 0u);
}

TEST_F(Sequences, StopAllEndsOnlyTheOwnersSequences) {
    Runner& other = engine.createObject("O").addComponent<Runner>();
    r.startSequence(r.waitThen(0.1, "mine"));
    other.startSequence(other.waitThen(0.1, "theirs"));
    r.stopAllSequences();
    frames(10);
    EXPECT_TRUE(r.notes.empty());
    EXPECT_EQ(other.notes.size(), 1u);
}

TEST_F(Sequences, SequencesResumeInTheOrderTheyStartedWhoeverOwnsThem) {
    Runner& other = engine.createObject("O").addComponent<Runner>();
    Journal order;
    // The journal is passed by reference and must outlive the sequences; order does, since all of
    // them end within the ten frames.
    auto note = [](Journal& j, double s, std::string tag) -> Sequence {
        co_await wait(s);
        j.push_back(tag);
    };
    r.startSequence(note(order, 0.05, "r1"));
    other.startSequence(note(order, 0.05, "o1"));
    r.startSequence(note(order, 0.02, "r2"));  // ends earlier: freed before the others wake
    other.startSequence(note(order, 0.05, "o2"));
    r.startSequence(note(order, 0.05, "r3"));
    frames(10);
    // 0.05 s is due at frame 3 and 0.02 s at frame 2, so r2 comes first. The other four wake in
    // the same frame and must keep their starting order even though one between them has gone.
    EXPECT_EQ(order, (Journal{"r2", "r1", "o1", "o2", "r3"}));
}

TEST_F(Sequences, StopAndRunningFindTheirSequenceAmongMany) {
    std::vector<SequenceId> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(r.startSequence(r.waitThen(i % 2 ? 0.05 : 0.5, std::to_string(i))));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids are never shared";
    // The odd waits of 0.05 s ended at frame 3, while the even ones of 0.5 s last until frame 30.
    frames(5);  // the odd ones have ended and been freed
    for (int i = 0; i < 40; ++i) EXPECT_EQ(r.sequenceRunning(ids[i]), i % 2 == 0) << i;
    for (int i = 0; i < 40; i += 4) r.stopSequence(ids[i]);
    r.stopSequence(ids[1]);  // ended: nothing to stop
    // 0 is what a refused start returns, and the id after it was never handed out. Stopping either
    // must do nothing.
    r.stopSequence(0);
    r.stopSequence(ids.back() + 100);
    EXPECT_FALSE(r.sequenceRunning(0));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(r.sequenceRunning(ids[i]), i % 4 == 2) << i;
    // Of the 20 even ones, every second was stopped, which leaves 2, 6, up to 38: ten sequences.
    EXPECT_EQ(engine.scheduler().countFor(&r), 10u);
    frames(30);
    Journal expected;
    // Within one frame the notes come in starting order, so the expected journal is built by
    // rising index, with the odd group first.
    for (int i = 1; i < 40; i += 2) expected.push_back(std::to_string(i) + "@3");
    for (int i = 2; i < 40; i += 4) expected.push_back(std::to_string(i) + "@30");
    EXPECT_EQ(r.notes, expected);
    EXPECT_EQ(engine.scheduler().count(), 0u);
}

TEST_F(Sequences, ASequenceThatStopsItsOwnersSequencesHandsOverToAFreshOne) {
    r.startSequence(r.waitThen(0.05, "sibling"));
    r.startSequence([](Runner& self) -> Sequence {
        co_await wait(0.02);
        self.notes.push_back("old");
        // This includes the sequence making the call. Its body still runs on to the next co_await,
        // and only there does it end, so it can start its replacement.
        self.stopAllSequences();
        self.startSequence(self.waitThen(0.05, "fresh"));
        co_await wait(0.02);
        self.notes.push_back("old resumed");
    }(r));
    frames(10);
    // The old one wakes at frame 2 and the fresh one needs three more frames. The sibling, due at
    // frame 3, was stopped before that.
    EXPECT_EQ(r.notes, (Journal{"old", "fresh@5"}));
    EXPECT_EQ(engine.scheduler().countFor(&r), 0u);
}

// Runs its callback when the frame holding it goes: a sequence's cleanup.
struct OnExit {
    std::function<void()> fn;
    ~OnExit() {
        // Calling an empty std::function throws, and a throw out of a destructor ends the program.
        if (fn) fn();
    }
};

TEST_F(Sequences, AStoppedSequencesCleanupCanStopAnother) {
    SequenceId helper = r.startSequence([](Runner& self) -> Sequence {
        OnExit freed{[&self] { self.notes.push_back("helper freed"); }};
        co_await wait(10.0);
    }(r));
    // Gets the helper's id, so the helper has to be started first.
    SequenceId main = r.startSequence([](Runner& self, SequenceId h) -> Sequence {
        OnExit cleanup{[&self, h] {
            self.notes.push_back(self.sequenceRunning(h) ? "helper running" : "helper gone");
            self.stopSequence(h);
        }};
        co_await wait(10.0);
    }(r, helper));
    frames(1);
    // Destroying main's frame runs its cleanup, which finds the helper still running and stops it
    // in turn. The scheduler is thus entered again while it is already busy with a stop.
    r.stopSequence(main);
    frames(2);
    EXPECT_EQ(r.notes, (Journal{"helper running", "helper freed"}));
    EXPECT_EQ(engine.scheduler().count(), 0u);
}

// Holds N bytes of its own across its waits and checks them each frame.
template <std::size_t N>
Sequence holdBytes(Journal& bad, int& ended, int seed, int rounds) {
    // The array is still needed after each wait, so it is stored in the coroutine's frame, and N
    // decides how large that frame is.
    std::array<std::uint8_t, N> bytes;
    // Each seed gives its own pattern: seed 1 holds 1, 8, 15 and seed 2 holds 2, 9, 16. The test
    // uses seeds 1 to 100, so at the same offset no two sequences hold equal bytes.
    for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
    for (int r = 0; r < rounds; ++r) {
        co_await nextFrame();
        for (std::size_t i = 0; i < N; ++i) {
            if (bytes[i] != static_cast<std::uint8_t>(seed + 7 * i)) {
                bad.push_back(std::to_string(N) + " bytes, seed " + std::to_string(seed));
                // Leaves without counting itself as ended, so the totals at the end of the test
                // fail as well.
                co_return;
            }
        }
    }
    ++ended;
}

// Frames of small and large sequences are freed and taken again while others
// still hold theirs: none may share memory with another.
TEST_F(Sequences, FramesOfEverySizeKeepTheirOwnAcrossWaits) {
    Journal bad;
    int ended = 0, started = 0, stopped = 0, seed = 0;
    std::vector<SequenceId> ids;
    for (int f = 0; f < 20; ++f) {
        for (int k = 0; k < 5; ++k) {
            // Gives 1 to 4 rounds, mixed across sizes so that frames are freed in a different
            // order than they were taken: f = 2 and k = 3 give 1 + 5 % 4 = 2.
            const int rounds = 1 + (f + k) % 4;
            ++seed;
            Sequence s = k == 0   ? holdBytes<8>(bad, ended, seed, rounds)
                         : k == 1 ? holdBytes<200>(bad, ended, seed, rounds)
                         : k == 2 ? holdBytes<900>(bad, ended, seed, rounds)
                         : k == 3 ? holdBytes<1100>(bad, ended, seed, rounds)
                                  : holdBytes<5000>(bad, ended, seed, rounds);
            ids.push_back(r.startSequence(std::move(s)));
            ++started;
        }
        if (f % 3 == 1) {  // stop a few of the older ones on the way
            // The subtraction is unsigned and needs at least 9 ids. The first f to get here is 1,
            // when there are 10, so i starts at 1; at f = 0 there would be only 5 and it would
            // wrap around.
            for (std::size_t i = ids.size() - 9; i < ids.size(); i += 2) {
                // Only those still running are counted, because one that has ended is already in
                // ended and would be counted twice.
                if (r.sequenceRunning(ids[i])) {
                    r.stopSequence(ids[i]);
                    ++stopped;
                }
            }
        }
        frames(1);
    }
    // No sequence lasts more than 4 rounds, so ten frames let the rest finish.
    frames(10);
    EXPECT_EQ(bad, Journal{});
    EXPECT_GT(stopped, 0);
    EXPECT_EQ(ended + stopped, started);
    EXPECT_EQ(engine.scheduler().count(), 0u);
}

// One owner's three sequences, oldest first; one of them goes (it ends, or it
// is stopped) and is freed; then stopping the owner's sequences must reach
// exactly the two left, wherever the one that went sat among them.
struct GoneCase {
    const char* name;
    int which;  // 0 oldest .. 2 newest
    bool stopped;
};

class OneOfAnOwnersSequencesGoes : public EngineFixture,
                                   public ::testing::WithParamInterface<GoneCase> {};

TEST_P(OneOfAnOwnersSequencesGoes, StoppingTheOwnersSequencesReachesTheRest) {
    Runner& r = engine.createObject("R").addComponent<Runner>();
    Runner& other = engine.createObject("O").addComponent<Runner>();
    const int which = GetParam().which;
    const bool stopped = GetParam().stopped;
    SequenceId ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] = r.startSequence(
            r.waitThen(i == which && !stopped ? 0.05 : 1.0, "s" + std::to_string(i)));
    other.startSequence(other.waitThen(0.5, "other"));
    if (stopped) r.stopSequence(ids[which]);
    // The short wait ends at frame 3 and the two others are due at frame 60, so ten frames
    // separate the one that goes from the rest.
    frames(10);
    const Journal gone = stopped ? Journal{} : Journal{"s" + std::to_string(which) + "@3"};
    ASSERT_EQ(r.notes, gone);
    EXPECT_EQ(engine.scheduler().countFor(&r), 2u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.sequenceRunning(ids[i]), i != which) << i;

    r.stopAllSequences();
    EXPECT_EQ(engine.scheduler().countFor(&r), 0u);
    // Runs to frame 70, past the time the two stopped sequences would have written their notes.
    frames(60);
    EXPECT_EQ(r.notes, gone);
    EXPECT_EQ(other.notes, (Journal{"other@30"})) << "another owner's sequence is its own";

    // The owner's emptied list takes new sequences and stops them again.
    r.startSequence(r.waitThen(0.05, "again"));
    r.startSequence(r.waitThen(1.0, "late"));
    // The first wait, started at frame 70, ends at 73. The second is due at 130, and the 60 frames
    // after the stop go beyond that.
    frames(5);
    r.stopAllSequences();
    frames(60);
    Journal after = gone;
    after.push_back("again@73");
    EXPECT_EQ(r.notes, after);
    EXPECT_EQ(engine.scheduler().count(), 0u);
}

const GoneCase kGone[] = {
    {"OldestEnds", 0, false},   {"MiddleEnds", 1, false},   {"NewestEnds", 2, false},
    {"OldestStopped", 0, true}, {"MiddleStopped", 1, true}, {"NewestStopped", 2, true},
};

INSTANTIATE_TEST_SUITE_P(Engine, OneOfAnOwnersSequencesGoes, ::testing::ValuesIn(kGone),
                         [](const auto& p) { return std::string(p.param.name); });

struct StopCase {
    const char* name;
    // What is done to the owner while its sequence is waiting.
    std::function<void(Engine&, Runner&)> stop;
    bool resumes;
};

class SequenceStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(SequenceStops, ByWhatHappensToTheOwner) {
    Engine engine;
    GameObject& parent = engine.createObject("Parent");
    // The owner sits under a parent so that a row can hide it without touching its own flag.
    Runner& r = engine.createObject("R", &parent.transform()).addComponent<Runner>();
    r.startSequence(r.waitThen(0.5, "done"));
    // Puts the wait under way before the owner is changed.
    engine.step(1.0 / 60);
    GetParam().stop(engine, r);
    // Twice the 0.5 s the sequence waits for, so a missing note means it was stopped and is not
    // merely late.
    for (int i = 0; i < 60; ++i) engine.step(1.0 / 60);
    EXPECT_EQ(!r.notes.empty(), GetParam().resumes);
}

const StopCase kStops[] = {
    {"HidingTheObjectStopsIt", [](Engine&, Runner& r) { r.gameObject().setActive(false); }, false},
    {"HidingAndShowingDoesNotRevive",
     [](Engine&, Runner& r) {
         r.gameObject().setActive(false);
         // No frame runs between hiding and showing, so the sequence must end at the moment of
         // hiding and not at a later check of the flag.
         r.gameObject().setActive(true);
     },
     false},
    {"HidingAParentStopsIt", [](Engine& e, Runner&) { e.find("Parent")->setActive(false); }, false},
    {"DisablingOnlyTheComponentKeepsIt", [](Engine&, Runner& r) { r.setEnabled(false); }, true},
};

INSTANTIATE_TEST_SUITE_P(Engine, SequenceStops, ::testing::ValuesIn(kStops),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SequenceStopsOnDestroy, DestroyingTheOwnerEndsItWithoutTouchingFreedMemory) {
    Engine engine;
    // Kept outside the component, so it can still be read once the owner has been destroyed.
    Journal outside;
    GameObject& o = engine.createObject("R");
    Runner& r = o.addComponent<Runner>();
    r.startSequence([](Journal& j) -> Sequence {
        co_await wait(0.1);
        j.push_back("late");
    }(outside));
    engine.destroy(&o);
    for (int i = 0; i < 30; ++i) engine.step(1.0 / 60);
    EXPECT_TRUE(outside.empty());
    EXPECT_EQ(engine.scheduler().count(), 0u);
}

TEST_F(Sequences, StartingOnAHiddenObjectIsRefusedWithAnError) {
    r.gameObject().setActive(false);
    // The id 0 stands for a start that was refused.
    EXPECT_EQ(r.startSequence(r.waitThen(0.1, "x")), 0u);
    EXPECT_TRUE(logged->contains("cannot start a timed sequence"));
}

TEST_F(Sequences, DelayedCallsRunByNameAndCanBeCancelled) {
    r.invoke("Ping", 0.25);
    r.invoke("Ping", 0.5);
    EXPECT_TRUE(r.isInvoking("Ping"));
    frames(15);
    EXPECT_EQ(r.notes, (Journal{"ping@15"}));
    // The call due at frame 15 has been made; this removes the one that was due at frame 30.
    r.cancelInvoke("Ping");
    EXPECT_FALSE(r.isInvoking("Ping"));
    frames(60);
    EXPECT_EQ(r.notes, (Journal{"ping@15"}));
}

TEST_F(Sequences, DelayedCallKeepsRunningOnAHiddenObject) {
    r.invoke("Ping", 0.1);
    // Unlike a sequence, a delayed call is not stopped by hiding its owner.
    r.gameObject().setActive(false);
    frames(10);
    EXPECT_EQ(r.notes.size(), 1u);
}

TEST_F(Sequences, DelayedCallOfAnUnknownOperationLogsAnError) {
    r.invoke("Pong", 0.0);
    // A delay of zero is due by the first frame.
    frames(1);
    EXPECT_TRUE(logged->contains("has no operation \"Pong\""));
}

TEST_F(Sequences, DelayedCallEndsWithItsComponent) {
    Journal outside;
    // Writes to a journal of the test's own, because the component's notes go away with it.
    r.expose("Out", [&outside] { outside.push_back("fired"); });
    r.invoke("Out", 0.1);
    engine.destroy(&r.gameObject());
    frames(20);
    EXPECT_TRUE(outside.empty());
}

TEST(TimeAdvance, RealFrameTimeIsClampedToAThirdOfASecond) {
    Engine e;
    e.step(2.0);
    EXPECT_FLOAT_EQ(e.time().unscaledDeltaTime, static_cast<float>(1.0 / 3.0));
    EXPECT_FLOAT_EQ(e.time().deltaTime, static_cast<float>(1.0 / 3.0));
    e.time().setTimeScale(0.5);
    // Below the limit, so only the scale matters: 0.1 * 0.5 = 0.05 s of game time, added to the
    // third of a second from the first step.
    e.step(0.1);
    EXPECT_FLOAT_EQ(e.time().deltaTime, 0.05f);
    EXPECT_NEAR(e.time().time, 1.0 / 3.0 + 0.05, 1e-6);
    EXPECT_EQ(e.time().frameCount, 2u);
}

TEST(TimeAdvance, SmoothedFrameTimeFollowsWithoutJumping) {
    Engine e;
    for (int i = 0; i < 50; ++i) e.step(1.0 / 60);
    // Less than a third of a second, so the spike reaches the smoothing unclamped. The result must
    // rise above 1/60 but stay well short of 0.3.
    e.step(0.3);  // one spike
    EXPECT_LT(e.time().smoothDeltaTime, 0.1f);
    EXPECT_GT(e.time().smoothDeltaTime, 1.f / 60.f);
}

}  // namespace
}  // namespace tq::test
