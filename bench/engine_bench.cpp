// Frame overhead of the engine core: per-frame calls and sequence resumption,
// and an object's finds by type. Figures print as fractions of a 16.7 ms frame
// and as time per sequence or per find.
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

// An animal's kinds of parts: model, body (a derived collider), health,
// steering, brain, voice; the brain asks for its neighbours by type, two of
// which the animal has not got (no animator, no weapon).
struct Model : Component {};
struct Body : Component {};
struct BoxBody : Body {};
struct Health : Component {};
struct Steering : Component {};
struct Brain : Component {};
struct Voice : Component {};
struct Animator : Component {};
struct Weapon : Component {};

// What a find by type was before the engine learned types once: RTTI on
// every component until one matches.
template <class T>
T* findByRtti(const GameObject& o) {
    for (const auto& c : o.components())
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

void BM_FindsOnAnAnimal(benchmark::State& state) {
    const bool rtti = state.range(0) == 0;
    constexpr int kAnimals = 2000;
    Engine engine;
    {
        Engine::Batch batch(engine);
        for (int i = 0; i < kAnimals; ++i) {
            GameObject& o = engine.createObject("Deer");
            o.addComponent<Model>();
            o.addComponent<BoxBody>();
            o.addComponent<Health>();
            o.addComponent<Steering>();
            o.addComponent<Brain>();
            o.addComponent<Voice>();
        }
    }
    std::size_t found = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& o : engine.objects()) {
            if (rtti) {
                found += (findByRtti<Animator>(*o) != nullptr) + (findByRtti<Weapon>(*o) != nullptr) +
                         (findByRtti<Health>(*o) != nullptr) + (findByRtti<Steering>(*o) != nullptr) +
                         (findByRtti<Body>(*o) != nullptr);
            } else {
                found += (o->getComponent<Animator>() != nullptr) +
                         (o->getComponent<Weapon>() != nullptr) +
                         (o->getComponent<Health>() != nullptr) +
                         (o->getComponent<Steering>() != nullptr) +
                         (o->getComponent<Body>() != nullptr);
            }
        }
    }
    auto t1 = std::chrono::steady_clock::now();
    const double perRound = std::chrono::duration<double>(t1 - t0).count() /
                            static_cast<double>(state.iterations());
    if (found != 3u * kAnimals * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a find answered wrong");
    state.counters["herd_frame_pct"] = 100.0 * perRound / kFrame;
    state.counters["ns_per_find"] = perRound * 1e9 / (5.0 * kAnimals);
    state.SetLabel(rtti ? "dynamic_cast on each component (before)"
                        : "getComponent, types learned once (now)");
}
// Five finds on each of 2,000 animals, as their agents make when they come in.
BENCHMARK(BM_FindsOnAnAnimal)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
