/*
 * Sends an AppLifecycle to the background and back while an engine is stepped by hand, and checks
 * what the player would notice: the pause panel, the time scale, the sound and the saved progress.
 * The fixture joins one engine, one in-memory store and a log capture, and registers the game's
 * own scenes. Tests load a scene, step a few frames so that the load takes effect, switch the app
 * and then read the state back. One test brings its own SQLite store so that a write can stay
 * pending.
 */
#include <gtest/gtest.h>

#include "app/lifecycle.h"
#include "content/scenes.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_store.h"
#include "platform/engine/store.h"
#include "platform/ui/naming.h"
#include "progress/mission/hunt_mission.h"

namespace tq::app {
namespace {

struct Lifecycle : ::testing::Test {
    Engine engine;
    MemoryStore store;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    // Declared after engine and store, which it is built from; destruction runs in reverse, so app
    // is gone before either of them.
    AppLifecycle app{engine, store};

    // Store and sink go in before the persistent objects are made, so what those read or log at
    // creation meets this test's store and capture.
    Lifecycle() {
        engine.setStore(&store);
        engine.log().addSink(logged);
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(1.0 / 60);
    }
    // False for a missing object as well as for one hidden by itself or by a parent.
    bool shown(const char* name) {
        GameObject* o = ui::findObject(engine, name);
        return o && o->activeInHierarchy();
    }
    // Lines logged by `act`, ours excepted.
    std::vector<std::string> othersLoggedBy(const std::function<void()>& act) {
        // Drops the earlier capture too, so later contains() checks see only lines logged from
        // here on.
        logged->clear();
        act();
        std::vector<std::string> out;
        for (const LogLine& l : logged->lines())
            if (l.text.rfind("app: ", 0) != 0) out.push_back(l.text);
        return out;
    }
    InGameManager& hunt() {
        EXPECT_TRUE(engine.loadScene(content::kHuntingScene));
        frames(2);
        auto* m = engine.findObjectOfType<InGameManager>();
        EXPECT_NE(m, nullptr);
        m->GotIT();
        frames(2);
        return *m;
    }
};

TEST_F(Lifecycle, AHuntPausesItselfWithoutAdvertsAndStaysPausedOnReturn) {
    hunt();
    ASSERT_FALSE(shown("PausePanel"));
    // Starting the hunt may flush already, so the later check compares with this count.
    const int flushes = store.flushCount();
    EXPECT_TRUE(othersLoggedBy([&] { app.setBackground(true); }).empty())
        << "no advert is asked for on the way out";
    EXPECT_TRUE(shown("PausePanel"));
    EXPECT_EQ(engine.time().timeScale, 0.0);
    EXPECT_EQ(store.flushCount(), flushes + 1) << "progress committed";
    EXPECT_TRUE(audio::AudioSystem::of(engine).listenerPaused());
    frames(30);
    app.setBackground(false);
    frames(30);
    EXPECT_TRUE(shown("PausePanel")) << "the player resumes, not the app";
    EXPECT_EQ(engine.time().timeScale, 0.0);
    EXPECT_FALSE(audio::AudioSystem::of(engine).listenerPaused());
    EXPECT_TRUE(logged->contains("app: back in the foreground"));
}

// Going to the background says "progress committed" only when it is: here
// the disk is full and a write is still waiting.
TEST_F(Lifecycle, ProgressCommittedIsSaidOnlyWhenNothingIsPending) {
    char tmpl[] = "/tmp/tq-lifecycle-XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    {
        // A log of its own keeps the store's messages out of `logged`; the inner scope closes the
        // database before its folder is removed.
        Log storeLog;
        SqliteStore disk(dir, storeLog, {.maxPageCount = 3});
        AppLifecycle onDisk(engine, disk);
        disk.setInt("Coins", 10);
        onDisk.setBackground(true);
        EXPECT_TRUE(logged->contains("app: in the background: sound paused, progress committed"));
        // Needed before the second try, because going to the background twice in a row changes
        // nothing.
        onDisk.setBackground(false);
        logged->clear();
        for (int i = 0; i < 4; ++i) disk.setString("big" + std::to_string(i), std::string(3000, 'f'));
        ASSERT_FALSE(disk.allWritten());
        onDisk.setBackground(true);
        EXPECT_FALSE(logged->contains("progress committed"));
        EXPECT_TRUE(logged->contains("some progress is not on disk"));
    }
    std::filesystem::remove_all(dir);
}

TEST_F(Lifecycle, AnEndPanelIsLeftAsItIs) {
    InGameManager& m = hunt();
    m.FailedGame();
    frames(2);
    app.setBackground(true);
    EXPECT_FALSE(shown("PausePanel"));
    EXPECT_TRUE(shown("FailedPanel"));
}

// The menu's sound setting is the listener's pause: coming back keeps it.
TEST_F(Lifecycle, SoundComesBackAsThePlayerLeftIt) {
    for (bool soundOff : {false, true}) {
        SCOPED_TRACE(soundOff);
        audio::AudioSystem::of(engine).setListenerPaused(soundOff);
        app.setBackground(true);
        app.setBackground(true);  // a repeat changes nothing
        EXPECT_TRUE(audio::AudioSystem::of(engine).listenerPaused());
        app.setBackground(false);
        EXPECT_EQ(audio::AudioSystem::of(engine).listenerPaused(), soundOff);
    }
    // Two rounds of two calls make four, but the repeat in each round logs nothing, which leaves
    // 2.
    EXPECT_EQ(logged->count("app: in the background"), 2u);
}

TEST_F(Lifecycle, OutsideAMissionNothingPauses) {
    ASSERT_TRUE(engine.loadScene("Menu"));
    frames(2);
    app.setBackground(true);
    frames(2);
    EXPECT_EQ(engine.time().timeScale, 1.0);
    EXPECT_EQ(ui::findObject(engine, "PausePanel"), nullptr);
    EXPECT_TRUE(audio::AudioSystem::of(engine).listenerPaused());
}

}  // namespace
}  // namespace tq::app
