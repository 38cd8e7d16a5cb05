// Frame overhead of the engine core: per-frame calls and sequence resumption.
// Figures print as fractions of a 16.7 ms frame and as time per sequence.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/engine/engine.h"

namespace {

using namespace tq;

constexpr double kFrame = 1.0 / 60.0;  // the phone's frame budget, seconds

class Empty : public Component {
  protected:
    void update() override {}
};

class Waiter : public Component {
  public:
    int perObject = 1;
    double seconds = -1.0;  // < 0: every frame

  protected:
    void onStart() override {
        for (int i = 0; i < perObject; ++i) startSequence(loop());
    }

  private:
    Sequence loop() {
        for (;;) {
            if (seconds < 0)
                co_await nextFrame();
            else
                co_await wait(seconds);
        }
    }
};

// Seconds per frame stepped in the timed loop.
double secondsPerFrame(benchmark::State& state, Engine& engine) {
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) engine.step(kFrame);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count() / static_cast<double>(state.iterations());
}

void BM_FrameWithEmptyUpdates(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    {
        Engine::Batch batch(engine);
        for (int i = 0; i < n; ++i) engine.createObject("o").addComponent<Empty>();
    }
    engine.step(kFrame);  // starts
    double s = secondsPerFrame(state, engine);
    state.counters["frame_pct"] = 100.0 * s / kFrame;
}
BENCHMARK(BM_FrameWithEmptyUpdates)->Arg(0)->Arg(10000);

void BM_ResumeSequences(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool due = state.range(1) != 0;
    Engine engine;
    {
        Engine::Batch batch(engine);
        // 100 sequences per component, as a busy level's agents would have few each.
        for (int i = 0; i < n / 100; ++i) {
            auto& w = engine.createObject("w").addComponent<Waiter>();
            w.perObject = 100;
            w.seconds = due ? -1.0 : 1e9;
        }
    }
    engine.step(kFrame);
    double s = secondsPerFrame(state, engine);
    state.counters["frame_pct"] = 100.0 * s / kFrame;
    state.counters["ns_per_sequence"] = s * 1e9 / static_cast<double>(n);
    state.SetLabel(due ? "all resume every frame" : "all waiting, none due");
}
BENCHMARK(BM_ResumeSequences)->Args({10000, 1})->Args({10000, 0});

}  // namespace

BENCHMARK_MAIN();
