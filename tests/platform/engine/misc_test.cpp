/*
 * Covers the small engine services that need no scene: the service registry, seeded random
 * numbers, the log, the main-thread queue and the local clock. Each test builds its own objects,
 * so no state passes from one to the next. The threaded test posts from four workers while the
 * test's own thread drains, and the clock tests pin the time first so that differences are exact.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <atomic>
#include <set>
#include <thread>

#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread_queue.h"
#include "platform/engine/random.h"

namespace tq {
namespace {

struct Radio {
    int channel = 0;
};
struct Tuner : Radio {};

// Services are found by their exact type, per engine; providing again replaces.
TEST(EngineServices, FoundByExactTypePerEngine) {
    Engine a, b;
    EXPECT_EQ(a.service<Radio>(), nullptr);  // none yet: nothing to find
    auto first = std::make_shared<Radio>();
    a.provide(first);
    EXPECT_EQ(a.service<Radio>(), first.get());
    EXPECT_EQ(a.service<Tuner>(), nullptr);  // a base is not its derived type
    EXPECT_EQ(b.service<Radio>(), nullptr);
    auto tuner = std::make_shared<Tuner>();
    b.provide(tuner);
    EXPECT_EQ(b.service<Tuner>(), tuner.get());
    EXPECT_EQ(b.service<Radio>(), nullptr);  // nor the derived its base
    auto second = std::make_shared<Radio>();
    a.provide(second);
    EXPECT_EQ(a.service<Radio>(), second.get());
    // The engine keeps what it was given alive.
    std::weak_ptr<Radio> kept = second;
    // Drops the test's own pointer, so that only the engine's share can keep the object from
    // expiring.
    second.reset();
    EXPECT_FALSE(kept.expired());
    EXPECT_EQ(a.service<Radio>()->channel, 0);
}

TEST(RandomSource, SameSeedSameDraws) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        float x = a.value();
        EXPECT_EQ(x, b.value());
        // One differing draw among the hundred is enough, since two seeds may agree on a single
        // value by chance.
        differs |= x != c.value();
    }
    EXPECT_TRUE(differs);
}

struct IntRange {
    int a, b;
};

class RandomInts : public ::testing::TestWithParam<IntRange> {};

TEST_P(RandomInts, CoverBothEndsAndNothingOutside) {
    Random r(7);
    auto [a, b] = GetParam();
    int lo = std::min(a, b), hi = std::max(a, b);
    std::set<int> seen;
    // The widest range, 5 to -3, holds 9 values, so 5000 draws make missing one practically
    // impossible. The fixed seed repeats the same draws on each run.
    for (int i = 0; i < 5000; ++i) {
        int v = r.range(a, b);
        ASSERT_GE(v, lo);
        ASSERT_LE(v, hi);
        seen.insert(v);
    }
    // Both ends count: for 5 and -3 this is 5 - (-3) + 1 = 9 distinct values.
    EXPECT_EQ(static_cast<int>(seen.size()), hi - lo + 1);
}

INSTANTIATE_TEST_SUITE_P(Random, RandomInts,
                         ::testing::Values(IntRange{0, 6}, IntRange{1, 1}, IntRange{5, -3},
                                           IntRange{-10, -8}));

TEST(RandomSource, FloatsStayInTheirInterval) {
    Random r(3);
    // Starts the extremes the wrong way round, so the first draw replaces both.
    float lo = 1e9f, hi = -1e9f;
    // The bounds are passed in reverse on purpose. Over a span of 3, about 67 of the 20000 draws
    // should fall within 0.01 of each end, which is what the last two checks rely on.
    for (int i = 0; i < 20000; ++i) {
        float v = r.range(2.f, -1.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, -1.f);
    EXPECT_LE(hi, 2.f);
    EXPECT_LT(lo, -0.99f);
    EXPECT_GT(hi, 1.99f);
}

TEST(LogLines, OnceKeysLogOnlyTheFirstTime) {
    Log log;
    auto cap = std::make_shared<CaptureSink>();
    log.addSink(cap);
    for (int i = 0; i < 3; ++i) log.errorOnce("disk", "disk full");
    log.info("hello");
    EXPECT_EQ(cap->count("disk full"), 1u);
    // Three errors under one key leave one line and the info adds another, so index 1 is the info
    // line. The size is asserted first because the index would otherwise run past the end.
    ASSERT_EQ(cap->lines().size(), 2u);
    EXPECT_EQ(cap->lines()[1].level, LogLevel::Info);
}

// Other threads (advert SDK completions) log and post work for the main thread.
TEST(MainThreadWork, PostedFromThreadsRunsOnDrainInOrderPerThread) {
    MainThreadQueue q;
    Log log;
    auto cap = std::make_shared<CaptureSink>();
    log.addSink(cap);
    std::vector<int> order;  // touched only by the draining thread
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // t and i are copied, since the work may run after the loop has moved on. The value
            // carries both: thread 2's item 37 is 2037, and 2037 / 1000 gives the thread back.
            for (int i = 0; i < 100; ++i) q.post([&order, t, i] { order.push_back(t * 1000 + i); });
            log.info("worker done");
        });
    }
    std::size_t ran = 0;
    while (ran < 400) ran += q.drain();
    // The threads are joined before the log is counted, because a worker logs after its last post
    // and may still be doing so when all 400 items have run.
    for (auto& th : threads) th.join();
    EXPECT_EQ(order.size(), 400u);
    for (int t = 0; t < 4; ++t) {
        // Below thread 0's first value, which is 0.
        int last = -1;
        for (int v : order)
            if (v / 1000 == t) {
                EXPECT_GT(v, last);
                last = v;
            }
    }
    EXPECT_EQ(cap->count("worker done"), 4u);
}

TEST(MainThreadWork, WorkPostedWhileDrainingWaitsAFrame) {
    MainThreadQueue q;
    int runs = 0;
    // The inner work is posted while the outer runs, so the first drain must report 1 and leave it
    // queued for the second.
    q.post([&] {
        ++runs;
        q.post([&] { ++runs; });
    });
    EXPECT_EQ(q.drain(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(q.drain(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST(LocalClockMoves, AdvanceShiftsAPinnedClock) {
    LocalClock c;
    auto start = std::chrono::system_clock::from_time_t(1700000000);
    c.pin(start);
    c.advanceHours(25.5);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::minutes>(c.now() - start).count(),
              25 * 60 + 30);
    // Moves add up: 25.5 hours less 1 is 24.5, checked as 24 * 60 + 30 minutes.
    c.advanceHours(-1);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::minutes>(c.now() - start).count(),
              24 * 60 + 30);
}

// Huge or repeated moves stop at the bound instead of overflowing the ticks.
TEST(LocalClockMoves, HugeMovesStopAtTheBound) {
    LocalClock c;
    auto start = std::chrono::system_clock::from_time_t(1700000000);
    c.pin(start);
    using Hours = std::chrono::duration<double, std::ratio<3600>>;
    for (int i = 0; i < 3; ++i) c.advanceHours(2000000);
    EXPECT_DOUBLE_EQ(std::chrono::duration_cast<Hours>(c.now() - start).count(),
                     LocalClock::kMaxOffsetHours);
    // The move starts from the upper bound and must land on the lower one, so it is the total
    // offset that is limited, not the single move.
    c.advanceHours(-1e300);
    EXPECT_DOUBLE_EQ(std::chrono::duration_cast<Hours>(c.now() - start).count(),
                     -LocalClock::kMaxOffsetHours);
    // Not a number compares false with every bound; the clock must stay where the previous move
    // left it.
    c.advanceHours(std::nan(""));
    EXPECT_DOUBLE_EQ(std::chrono::duration_cast<Hours>(c.now() - start).count(),
                     -LocalClock::kMaxOffsetHours);
}

}  // namespace
}  // namespace tq
