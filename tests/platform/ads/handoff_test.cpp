/*
 * Checks how advert events cross from SDK threads to the game's main thread, and how the worker
 * that plays the SDK's thread orders its answers. Events go through ads::handOff() into the
 * engine's main-thread queue and run on their owner during engine.step(), or are dropped if the
 * owner has been destroyed. SdkWorker goes the other way: answers given to deliver() run on its
 * own thread, and flush() makes the caller wait for them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ads/handoff.h"
#include "platform/ads/sdk_worker.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace tq {
namespace {

// Counts, on the main thread only, each advert event it is handed.
class EventSink : public Component {
  public:
    // One plain counter per event number, with no lock: take() is meant to run on one thread only.
    std::vector<std::uint8_t> handled;
    // Taken when the component is built, so it must be created on the main thread.
    std::thread::id mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    void take(std::size_t event) {
        if (std::this_thread::get_id() != mainThread) allOnMain = false;
        ++handled[event];
    }
};

TEST(HandOff, EightSdkThreadsOfTenThousandEventsEachAreHandledOnceOnTheMainThread) {
    constexpr int kThreads = 8;
    constexpr int kEach = 10000;
    Engine engine;
    auto& sink = engine.createObject("Sink").addComponent<EventSink>();
    // Sized before any thread posts, since take() indexes it without a check.
    sink.handled.assign(kThreads * kEach, 0);
    const Ref<EventSink> target(&sink);
    MainThreadQueue& queue = engine.mainThread();
    std::atomic<int> finished{0};
    std::vector<std::thread> sdk;
    for (int t = 0; t < kThreads; ++t)
        sdk.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Gives each event its own slot: thread 3's event 5 is number 30005 of 80000.
                const std::size_t event = static_cast<std::size_t>(t * kEach + i);
                // The number is captured by value because the call runs later, when the loop has
                // moved on.
                ads::handOff(queue, target, [event](EventSink& s) { s.take(event); });
            }
            ++finished;
        });
    // The main thread keeps its frames going while the SDK threads post.
    while (finished < kThreads) engine.step(1.0 / 60);
    for (auto& th : sdk) th.join();
    // A thread can post its last events after the final step of the loop has emptied the queue, so
    // one more step collects them.
    engine.step(1.0 / 60);
    EXPECT_TRUE(sink.allOnMain);
    std::size_t once = 0;
    // Adds 1 only for a count of exactly 1, so a lost event and a doubled one both lower the
    // total.
    for (std::uint8_t n : sink.handled) once += n == 1;
    EXPECT_EQ(once, sink.handled.size()) << "every event exactly once";
    EXPECT_EQ(queue.pending(), 0u);
}

TEST(HandOff, EventsForADestroyedOwnerAreDroppedOnTheMainThread) {
    Engine engine;
    auto& sink = engine.createObject("Sink").addComponent<EventSink>();
    sink.handled.assign(1, 0);
    const Ref<EventSink> target(&sink);
    engine.destroy(&sink.gameObject());
    // Lets the destruction go through before any event is posted.
    engine.step(1.0 / 60);
    std::thread sdk([&] {
        for (int i = 0; i < 100; ++i)
            ads::handOff(engine.mainThread(), target, [](EventSink& s) { s.take(0); });
    });
    sdk.join();
    engine.step(1.0 / 60);  // runs the posts; each finds its owner gone
    EXPECT_EQ(engine.mainThread().pending(), 0u);
}

TEST(SdkWorker, RunsAnswersOffTheMainThreadAndFlushWaitsForThem) {
    ads::SdkWorker worker;
    std::vector<int> order;
    std::thread::id seen;
    for (int i = 0; i < 5; ++i)
        worker.deliver([&, i] {
            order.push_back(i);
            seen = std::this_thread::get_id();
        });
    // The worker writes order and seen without a lock; they are read only once flush() has
    // returned.
    worker.flush();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(seen, worker.threadId());
    EXPECT_NE(seen, std::this_thread::get_id());
    worker.deliver([&] {
        worker.deliver([&] { order.push_back(6); });  // waits for the next flush
        order.push_back(5);
    });
    worker.flush();
    // Entries 0 to 5 are in; a flush that also ran the nested answer would make it seven.
    EXPECT_EQ(order.size(), 6u);
    worker.flush();
    EXPECT_EQ(order.back(), 6);
}

}  // namespace
}  // namespace tq
