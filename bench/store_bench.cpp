// Latency of a committed integer write to the progress store on local disk
// (run from the build folder so that the file is not on a memory disk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/sqlite_store.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

void BM_CommittedIntWrite(benchmark::State& state) {
    namespace fs = std::filesystem;
    char tmpl[] = "bench-store-XXXXXX";
    fs::path dir = fs::absolute(mkdtemp(tmpl));
    tq::Log log;
    std::vector<double> us;
    {
        tq::SqliteStore store(dir, log);
        int v = 0;
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            store.setInt("Coins", ++v);
            auto t1 = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    fs::remove_all(dir);
    std::sort(us.begin(), us.end());
    auto pct = [&](double p) {
        return us[static_cast<std::size_t>(p * static_cast<double>(us.size() - 1))];
    };
    state.counters["p50_us"] = pct(0.50);
    state.counters["p99_us"] = pct(0.99);
    state.counters["p99_frame_pct"] = 100.0 * pct(0.99) / (kFrame * 1e6);
}
BENCHMARK(BM_CommittedIntWrite)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
