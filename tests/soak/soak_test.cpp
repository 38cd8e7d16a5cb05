// A long soak: a bot plays the hunting levels in turn, and survival, for
// TQ_SOAK_GAME_SECONDS of game time (30 minutes) headless, taking GOT IT,
// NEXT and TRY AGAIN as a player would (an end panel is read for five
// seconds), and checks that it wins every hunt, that the process's resident
// memory grows less than 5 MB per hour of play and that no frame takes more
// than 100 ms of simulation (the main thread's processor time for one engine
// step at the game's usual 1/60 s; the frame time is not raised to make the
// run shorter). Memory is counted after one round of the places, once the
// caches the process keeps are filled. The hunting is the autoplay bot's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/autoplay.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/nav/nav_world.h"
#include "platform/render/camera.h"
#include "progress/mission/mission_flow.h"

// Under the sanitizers, which check the loop's memory use and not its
// figures, five minutes do and keep the run short.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TQ_SOAK_SANITIZED 1
#endif
#ifndef TQ_SOAK_GAME_SECONDS
#ifdef TQ_SOAK_SANITIZED
#define TQ_SOAK_GAME_SECONDS 300.0
#else
#define TQ_SOAK_GAME_SECONDS 1800.0
#endif
#endif

namespace tq::test {
namespace {

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

bool shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

constexpr int kRound = 4;            // levels 1..3, then survival
constexpr int kReadFrames = 5 * 60;  // an end panel is read five seconds before NEXT

// What the hunts ended with: how many, how many won, and the first lost.
struct Tally {
    int hunts = 0, wins = 0;
    int firstLost = 0;  // its level (kRound: survival); 0 while none is
    double lostAt = 0.0;
    int reading = 0;  // frames the end panel has been up
};

// One frame of the soak's own part in a mission scene (the panels between
// hunts); returns false when it asked for another scene.
bool play(Engine& engine, int& level, Tally& tally, double gameSeconds) {
    auto* flow = engine.findObjectOfType<MissionFlow>();
    if (!flow) return true;
    if (shown(flow->ObjectivePanel)) {
        flow->GotIT();
        return true;
    }
    // A hunt that drags on is left for the next one, as a player gives up.
    const bool stale = engine.time().timeSinceLevelLoad > 240.0;
    if (shown(flow->CompletedPanel) || shown(flow->FailedPanel) || stale) {
        if (!stale && ++tally.reading < kReadFrames) return true;
        tally.reading = 0;
        const bool won = shown(flow->CompletedPanel);
        ++tally.hunts;
        tally.wins += won;
        if (!won && tally.firstLost == 0) tally.firstLost = level, tally.lostAt = gameSeconds;
        // The first three levels in turn, then survival (kRound), then round
        // again, so that memory is measured over places already loaded once.
        if (won || stale) level = level >= kRound ? 1 : level + 1;
        LockManagerManager::Levels = level == kRound ? 1 : level;
        engine.loadScene(level == kRound ? content::kSurvivalScene : content::kHuntingScene);
        return false;
    }
    // The hunt itself is the autoplay bot's: it plays through the player's
    // inputs.
    return true;
}

TEST(Soak, HalfAnHourOfHuntsKeepsMemoryAndFrameTimeInBounds) {
    constexpr double kDt = 1.0 / 60.0;
    Engine engine{2024};
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    // Every bake is kept, as the game keeps a slow one beside the progress:
    // from the second round on each place's mesh is read back, and the
    // half hour's hundred and more hunts are not as many bakes.
    const std::filesystem::path navCache =
        std::filesystem::temp_directory_path() / ("tq_soak_navcache_" + std::to_string(getpid()));
    NavWorld::of(engine).setCacheDirectory(navCache);
    NavWorld::of(engine).setCacheThreshold(0.0);
    engine.store().setInt("WeaponNo", 4);  // the AK-47, as if bought in the shop
    int level = 1;
    LockManagerManager::Levels = level;
    ASSERT_TRUE(engine.loadSceneNow(content::kHuntingScene));
    content::Autoplay::of(engine).setOn(true);
    double slowest = 0.0, warm = 0.0, gameSeconds = 0.0;
    int scenes = 1;
    Tally tally;
    // Memory is counted after the first round: the first loads fill the
    // caches that last the process (models, meshes, sounds, the nav bakes).
    double warmAt = 0.0;
    // A frame's cost is the main thread's processor time: on a shared
    // machine the wall clock also counts the time others had the core.
    auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    while (gameSeconds < TQ_SOAK_GAME_SECONDS) {
        if (!play(engine, level, tally, gameSeconds)) {
            ++scenes;
        }
        const double t0 = threadSeconds();
        engine.step(kDt);
        const double took = threadSeconds() - t0;
        gameSeconds += kDt;
        if (std::getenv("TQ_SOAK_TRACE") && std::fmod(gameSeconds, 30.0) < kDt) {
            auto* f = engine.findObjectOfType<MissionFlow>();
            auto* r = engine.findObjectOfType<NpcRoster>();
            std::printf("t=%.0f rss=%.1f level=%d scene=%s left=%d scale=%.1f panels=%d%d%d%d\n",
                        gameSeconds, residentMegabytes(), level, engine.activeScene().name.c_str(),
                        r ? static_cast<int>(r->count()) : -1,
                        static_cast<double>(engine.time().timeScale), f && shown(f->ObjectivePanel),
                        f && shown(f->PausePanel), f && shown(f->CompletedPanel),
                        f && shown(f->FailedPanel));
        }
        // Scene loads (a navigation bake) are not frames of play.
        if (engine.time().timeSinceLevelLoad > 0.5) slowest = std::max(slowest, took);
        if (warm == 0.0 && scenes > kRound) {
            warm = residentMegabytes();
            warmAt = gameSeconds;
        }
    }
    const double grown = residentMegabytes() - warm;
    const double perHour = warm > 0.0 ? grown / ((gameSeconds - warmAt) / 3600.0) : 0.0;
    std::error_code ignored;
    std::filesystem::remove_all(navCache, ignored);
    std::printf(
        "soak: %.0f s of game time, %d scenes, %d of %d hunts won, resident memory %+.2f MB "
        "from %.0f s (%+.2f MB an hour), slowest frame %.1f ms\n",
        gameSeconds, scenes, tally.wins, tally.hunts, grown, warmAt, perHour, slowest * 1000.0);
    // Every hunt that ended was won (the last, still under way, is not
    // counted), and there were more than a round of them.
    EXPECT_GT(tally.hunts, kRound);
    const std::string lost =
        tally.firstLost == kRound ? "survival" : "level " + std::to_string(tally.firstLost);
    EXPECT_EQ(tally.wins, tally.hunts)
        << "first lost or left: " << lost << ", ended at " << tally.lostAt << " s of the soak";
#ifndef TQ_SOAK_SANITIZED
    ASSERT_GT(warm, 0.0) << "the bot never got past its second scene";
    EXPECT_LT(perHour, 5.0);
    EXPECT_LT(slowest, 0.1);
#endif
}

}  // namespace
}  // namespace tq::test
