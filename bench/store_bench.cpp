// Latency of a committed integer write to the progress store on local disk
// (run from the build folder so that the file is not on a memory disk), with
// and without a long text stored under another key.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/sqlite_store.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// A text longer than the store accepts can still be in a file made by an
// older build or by hand: put it there directly, under a key that sorts
// before "Coins" so that it would share its page in a keyed layout.
void storeLongText(const std::filesystem::path& dir, std::size_t bytes) {
    {
        tq::Log quiet;
        tq::SqliteStore made(dir, quiet);
        made.setInt("Coins", 0);
    }
    sqlite3* db = nullptr;
    sqlite3_open((dir / tq::SqliteStore::kFileName).c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO kv VALUES('ALongText', ?1)", -1, &st, nullptr);
    const std::string text(bytes, 'x');
    sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Arg: bytes of the long text stored beside (0 for none).
void BM_CommittedIntWrite(benchmark::State& state) {
    namespace fs = std::filesystem;
    char tmpl[] = "bench-store-XXXXXX";
    fs::path dir = fs::absolute(mkdtemp(tmpl));
    if (state.range(0) > 0) storeLongText(dir, static_cast<std::size_t>(state.range(0)));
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
BENCHMARK(BM_CommittedIntWrite)
    ->Arg(0)
    ->Arg(1 << 20)
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
