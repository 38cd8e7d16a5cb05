// A long soak: a bot plays the hunting levels in turn, and survival, for
// TQ_SOAK_GAME_SECONDS of game time (30 minutes) headless. It aims at the
// nearest animal, fires, reloads, takes GOT IT, NEXT and TRY AGAIN as a
// player would, and checks that the process's resident memory grows less
// than 5 MB per hour of play and that no frame takes more than 100 ms of
// simulation (the main thread's processor time for one engine step at the
// game's usual 1/60 s; the frame time is not raised to make the run shorter). Memory is counted from
// the third scene, once the caches the process keeps are filled.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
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
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

// One frame of the bot's play in a mission scene; returns false when it
// asked for another scene.
bool play(Engine& engine, int& level, double& lastShot) {
    auto* flow = engine.findObjectOfType<MissionFlow>();
    if (!flow) return true;
    if (shown(flow->ObjectivePanel)) {
        flow->GotIT();
        return true;
    }
    if (shown(flow->CompletedPanel) || shown(flow->FailedPanel)) {
        const bool won = shown(flow->CompletedPanel);
        // Levels 1..15 in turn, then survival, then round again.
        if (won) level = level >= 16 ? 1 : level + 1;
        LockManagerManager::Levels = std::min(level, 15);
        engine.loadScene(level == 16 ? content::kSurvivalScene : content::kHuntingScene);
        return false;
    }
    auto* roster = engine.findObjectOfType<NpcRoster>();
    auto* look = engine.findObjectOfType<LookController>();
    auto* rack = engine.findObjectOfType<WeaponRack>();
    const render::Camera* cam = render::Camera::main(engine);
    if (!roster || !look || !rack || !cam) return true;
    const Vec3 eye = cam->transform().position();
    NpcAgent* best = nullptr;
    float bestDistance = 1e9f;
    for (const Ref<NpcAgent>& n : roster->npcs)
        if (NpcAgent* a = n.get(); a && a->gameObject().activeInHierarchy()) {
            const float d = glm::length(a->transform().position() - eye);
            if (d < bestDistance) {
                bestDistance = d;
                best = a;
            }
        }
    Input& in = engine.input();
    // Walks up to what is out of reach; a hunt that drags on is started again.
    in.setAxis(axes::kVertical, best && bestDistance > 30.f ? 1.f : 0.f, "soak");
    if (engine.time().timeSinceLevelLoad > 150.0) {
        flow->RestartGame();
        return false;
    }
    if (!best) return true;
    const Vec3 to = best->transform().position() + Vec3(0.f, 0.8f, 0.f) - eye;
    const float yaw = glm::degrees(std::atan2(to.x, to.z));
    const float pitch = glm::degrees(std::atan2(to.y, std::hypot(to.x, to.z)));
    look->setView(yaw, pitch);
    const double now = engine.time().time;
    if (in.rawButton("Mouse Left")) {
        in.release("Mouse Left");
    } else if (now - lastShot > 0.5) {
        in.press("Mouse Left");
        lastShot = now;
    }
    if (WeaponState* w = rack->currentWeaponState.get(); w && w->ammo == 0 && w->bulletsLeft == 0)
        w->Refill();
    return true;
}

TEST(Soak, HalfAnHourOfHuntsKeepsMemoryAndFrameTimeInBounds) {
    constexpr double kDt = 1.0 / 60.0;
    Engine engine{2024};
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    int level = 1;
    LockManagerManager::Levels = level;
    ASSERT_TRUE(engine.loadSceneNow(content::kHuntingScene));
    double lastShot = -1.0, slowest = 0.0, warm = 0.0, gameSeconds = 0.0;
    int scenes = 1, wins = 0;
    // Memory is counted from the third scene on: the first loads fill the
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
        const int before = level;
        if (!play(engine, level, lastShot)) {
            ++scenes;
            wins += level != before;
        }
        const double t0 = threadSeconds();
        engine.step(kDt);
        const double took = threadSeconds() - t0;
        gameSeconds += kDt;
        if (std::getenv("TQ_SOAK_TRACE") && std::fmod(gameSeconds, 30.0) < kDt) {
            auto* f = engine.findObjectOfType<MissionFlow>();
            auto* r = engine.findObjectOfType<NpcRoster>();
            std::printf("t=%.0f rss=%.1f level=%d scene=%s left=%d scale=%.1f panels=%d%d%d%d\n", gameSeconds, residentMegabytes(),
                        level, engine.activeScene().name.c_str(), r ? static_cast<int>(r->count()) : -1,
                        static_cast<double>(engine.time().timeScale), f && shown(f->ObjectivePanel),
                        f && shown(f->PausePanel), f && shown(f->CompletedPanel), f && shown(f->FailedPanel));
        }
        // Scene loads (a navigation bake) are not frames of play.
        if (engine.time().timeSinceLevelLoad > 0.5) slowest = std::max(slowest, took);
        if (warm == 0.0 && scenes >= 3) {
            warm = residentMegabytes();
            warmAt = gameSeconds;
        }
    }
    const double grown = residentMegabytes() - warm;
    const double perHour = warm > 0.0 ? grown / ((gameSeconds - warmAt) / 3600.0) : 0.0;
    std::printf("soak: %.0f s of game time, %d scenes, %d won, resident memory %+.2f MB from %.0f s "
                "(%+.2f MB an hour), slowest frame %.1f ms\n",
                gameSeconds, scenes, wins, grown, warmAt, perHour, slowest * 1000.0);
#ifdef TQ_SOAK_SANITIZED
    EXPECT_GT(wins, 0) << "the bot should win hunts";
#else
    EXPECT_GT(wins, 3) << "the bot should win hunts";
    ASSERT_GT(warm, 0.0) << "the bot never got past its second scene";
    EXPECT_LT(perHour, 5.0);
    EXPECT_LT(slowest, 0.1);
#endif
}

}  // namespace
}  // namespace tq::test
