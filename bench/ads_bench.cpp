// Adverts and device services in the frame.
//
// BM_ServicesFrame: one menu-like frame (widgets, the coordinator with the
// small banner up on the house network) stepped side by side with the same
// frame plus a connectivity probe in flight (polled every frame against a
// server that never answers) and the promotion banners rotating. Counters:
// base_frame_pct and with_frame_pct of a 16.7 ms frame, extra_frame_pct their
// difference (goal: <= 1).
//
// BM_HandOff: 10,000 advert events posted by an SDK thread and run on the
// main thread; ns_per_event (post and run), main_ns_per_event (the run on
// the main thread), frame_pct_per_10k.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "content/widgets.h"
#include "platform/ads/handoff.h"
#include "platform/ads/house_ads.h"
#include "platform/device/android_bridge.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/ui/rect_transform.h"
#include "services/ad_handler.h"
#include "services/ads_manager.h"
#include "services/check_connect.h"
#include "../tests/support/loopback_server.h"

namespace tq {
namespace {

constexpr double kFrame = 1.0 / 60.0;

std::unique_ptr<Engine> menuFrame() {
    auto e = std::make_unique<Engine>();
    ads::HouseAdSettings s;
    s.loadDelay = 0.0;
    ads::HouseAds::install(*e, s);
    Engine::Batch batch(*e);
    GameObject& canvas = content::widgets::canvas(*e, "Canvas");
    content::widgets::cover(*e, "Background", canvas, Vec4(0.2f, 0.3f, 0.25f, 1.f));
    for (int i = 0; i < 6; ++i)
        content::widgets::label(*e, "Line" + std::to_string(i), canvas, "Timberline Quarry", 28.f,
                                ui::anchor::kTop, {600.f, 40.f}, {0.f, 60.f + 50.f * i});
    auto& ads = e->createObject("AdsManager").addComponent<AdsManager>();
    ads.isTestMode = true;
    return e;
}

void addServices(Engine& e, const std::string& probeUrl) {
    e.provide<device::AndroidBridge>(std::make_shared<device::PackageListBridge>());
    Engine::Batch batch(e);
    e.createObject("checkConnect").addComponent<checkConnect>().url = probeUrl;
    auto& h = e.createObject("AdHandler").addComponent<AdHandler>();
    GameObject* slots[3];
    for (int i = 0; i < 3; ++i) slots[i] = &e.createObject("slot" + std::to_string(i));
    h.slotA = slots[0];
    h.slotB = slots[1];
    h.slotC = slots[2];
    h.packageA = "a";
    h.packageB = "b";
    h.packageC = "c";
}

void BM_ServicesFrame(benchmark::State& state) {
    testing::LoopbackServer silent(testing::LoopbackServer::Mode::Hang);
    auto base = menuFrame();
    AdsManager::instance = nullptr;  // two runs side by side: each engine gets its coordinator
    auto with = menuFrame();
    addServices(*with, silent.url());
    for (int i = 0; i < 30; ++i) {
        base->step(kFrame);
        with->step(kFrame);
    }
    checkConnect::connectionStatus = true;  // the banners rotate while the probe stays in flight
    double tb = 0, tw = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        base->step(kFrame);
        auto t1 = std::chrono::steady_clock::now();
        with->step(kFrame);
        auto t2 = std::chrono::steady_clock::now();
        tb += std::chrono::duration<double>(t1 - t0).count();
        tw += std::chrono::duration<double>(t2 - t1).count();
        ++n;
    }
    checkConnect::connectionStatus = false;
    state.counters["base_frame_pct"] = 100.0 * tb / n / kFrame;
    state.counters["with_frame_pct"] = 100.0 * tw / n / kFrame;
    state.counters["extra_frame_pct"] = 100.0 * (tw - tb) / n / kFrame;
}
BENCHMARK(BM_ServicesFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

class Sink : public Component {
  public:
    std::int64_t handled = 0;
};

void BM_HandOff(benchmark::State& state) {
    constexpr int kEvents = 10000;
    Engine engine;
    auto& sink = engine.createObject("Sink").addComponent<Sink>();
    const Ref<Sink> target(&sink);
    double seconds = 0, mainSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::thread sdk([&] {
            for (int i = 0; i < kEvents; ++i)
                ads::handOff(engine.mainThread(), target, [](Sink& s) { ++s.handled; });
        });
        sdk.join();
        auto t1 = std::chrono::steady_clock::now();
        engine.mainThread().drain();
        auto t2 = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(t2 - t0).count();
        mainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // The main thread's share: running the handed-over events.
    state.counters["main_ns_per_event"] =
        mainSeconds * 1e9 / (static_cast<double>(state.iterations()) * kEvents);
    state.counters["ns_per_event"] =
        seconds * 1e9 / (static_cast<double>(state.iterations()) * kEvents);
    state.counters["frame_pct_per_10k"] =
        100.0 * seconds / static_cast<double>(state.iterations()) / kFrame;
    benchmark::DoNotOptimize(sink.handled);
}
BENCHMARK(BM_HandOff)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tq

BENCHMARK_MAIN();
