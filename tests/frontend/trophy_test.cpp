// The trophy lodge's records and stars: what a kill and a won level write,
// what survives a restart, what a hand-edited value does, what the lodge
// shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "content/scenes.h"
#include "frontend/trophy_lodge.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_store.h"
#include "platform/ui/text.h"
#include "progress/keys.h"
#include "progress/trophy_records.h"

namespace tq::test {
namespace {

namespace p = progress;

// Gives each test its own directory for stores on disk and a log whose lines can be counted.
class Trophies : public ::testing::Test {
  protected:
    Trophies() {
        dir = std::filesystem::temp_directory_path() /
              ("tq-trophy-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same seed and test name may have left; old kills
        // would otherwise add to the counts expected here.
        std::filesystem::remove_all(dir);
        log.addSink(lines);
    }
    // Runs after the test body's local stores are destroyed, so the database is no longer open
    // when its directory goes.
    ~Trophies() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    Log log;
    std::shared_ptr<CaptureSink> lines = std::make_shared<CaptureSink>();
};

TEST_F(Trophies, KillsAndStarsSurviveARestart) {
    {
        // The inner scope and the close() end the first store before a second opens the same
        // directory, so the values read below come from disk.
        SqliteStore store(dir, log);
        // The distance is kept in whole metres: 142.4 is read back as 142.
        p::recordKill(store, "deer", true, 142.4f, p::TrophyZone::HeartLungs, log);
        p::recordKill(store, "deer", false, 300.f, p::TrophyZone::Legs,
                      log);  // not clean: no distance
        p::recordKill(store, "deer", true, 96.f, p::TrophyZone::Head, log);  // shorter, worse zone
        p::recordKill(store, "wolf", false, 12.f, p::TrophyZone::Body, log);
        p::recordStars(store, p::levelStarsKey(3), p::kStarWon | p::kStarNoMiss, log);
        // The bits are joined with those already stored: won and no-miss, then won and clean, give
        // all three, which is the 7 read back below.
        p::recordStars(store, p::levelStarsKey(3), p::kStarWon | p::kStarClean,
                       log);  // kept, merged
        p::recordStars(store, p::kSurvivalStarsKey, p::kStarWon, log);
        store.close();
    }
    SqliteStore again(dir, log);
    const p::SpeciesRecord deer = p::readSpeciesRecord(again, "deer", log);
    EXPECT_EQ(deer.count, 3);
    EXPECT_EQ(deer.longestClean, 142);
    EXPECT_EQ(deer.bestZone, p::TrophyZone::HeartLungs);
    const p::SpeciesRecord wolf = p::readSpeciesRecord(again, "wolf", log);
    EXPECT_EQ(wolf.count, 1);
    // The wolf's only kill was not clean, so its 12 metres leave the longest distance at 0 while
    // the count and zone are still recorded.
    EXPECT_EQ(wolf.longestClean, 0);
    EXPECT_EQ(wolf.bestZone, p::TrophyZone::Body);
    EXPECT_EQ(p::readStars(again, p::levelStarsKey(3), log), 7);
    EXPECT_EQ(p::starCount(p::readStars(again, p::levelStarsKey(3), log)), 3);
    EXPECT_EQ(p::starCount(p::readStars(again, p::kSurvivalStarsKey, log)), 1);
    // Nothing was written for level 4, and a missing key reads as no stars.
    EXPECT_EQ(p::readStars(again, p::levelStarsKey(4), log), 0);
}

// One stored number, put under its key directly with setInt, past the checks of the record
// functions.
struct BadValue {
    const char* name;
    const char* key;
    std::int32_t value;
};

// Trophies is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class HandEdited : public Trophies, public ::testing::WithParamInterface<BadValue> {};

// Each row spoils a single key, yet all three readers run: the one that meets the bad value must
// fall back to its default, and the others find their keys missing and give the same defaults.
TEST_P(HandEdited, AValueOutOfRangeIsIgnoredWithOneLine) {
    const BadValue& c = GetParam();
    MemoryStore store;
    store.setInt(c.key, c.value);
    const p::SpeciesRecord r = p::readSpeciesRecord(store, "deer", log);
    const std::int32_t stars = p::readStars(store, p::levelStarsKey(2), log);
    const bool camera = p::killCameraOn(store, log);
    // Read twice: still one line.
    p::readSpeciesRecord(store, "deer", log);
    p::readStars(store, p::levelStarsKey(2), log);
    p::killCameraOn(store, log);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.longestClean, 0);
    EXPECT_EQ(r.bestZone, p::TrophyZone::None);
    EXPECT_EQ(stars, 0);
    EXPECT_TRUE(camera) << "the replay's default";
    // The spoiled key was read twice, so a count of 1 also proves the second read added no line.
    EXPECT_EQ(lines->count(std::string("ignoring ") + c.key), 1u);
    // A kill on top of a bad count starts from nothing.
    p::recordKill(store, "deer", true, 50.f, p::TrophyZone::Head, log);
    // With -3 stored, adding to the old value would give -2; the bad count has to be taken as 0
    // first.
    EXPECT_EQ(p::readSpeciesRecord(store, "deer", log).count, 1);
}

// Keys are spelled out, so renaming one in the program fails its row. The value 8 is the first bit
// above the three star bits, whose sum is 7.
INSTANTIATE_TEST_SUITE_P(
    Keys, HandEdited,
    ::testing::Values(BadValue{"NegativeCount", "trophy.deer.count", -3},
                      BadValue{"HugeCount", "trophy.deer.count", 2'000'000'000},
                      BadValue{"LongestTooFar", "trophy.deer.longest", 50'000},
                      BadValue{"NoSuchZone", "trophy.deer.zone", 9},
                      BadValue{"StarBitsBeyondThree", "trophy.level2.stars", 8},
                      BadValue{"KillCameraTwo", "trophy.killcam", 2}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Trophies, TheKillCameraSettingTurnsItOff) {
    MemoryStore store;
    // Nothing is stored yet, so this is the default: the camera is on until a 0 is written.
    EXPECT_TRUE(p::killCameraOn(store, log));
    store.setInt(p::kKillCameraKey, 0);
    EXPECT_FALSE(p::killCameraOn(store, log));
}

TEST_F(Trophies, TheLodgeShowsTheRecordsAndStarsFromTheMenu) {
    Engine engine{3};
    content::registerScenes(engine);
    MemoryStore store;
    // The engine is given a pointer to a local store, which is why it is set back to null at the
    // end: the store is destroyed before the engine.
    engine.setStore(&store);
    p::recordKill(store, "deer", true, 142.f, p::TrophyZone::HeartLungs, log);
    p::recordKill(store, "boar", false, 20.f, p::TrophyZone::Legs, log);
    p::recordStars(store, p::levelStarsKey(1), p::kStarWon | p::kStarClean, log);
    ASSERT_TRUE(engine.loadSceneNow(tq::scenes::kMenu));
    engine.step(1.0 / 60.0);
    auto* door = engine.findObjectOfType<LodgeDoor>();
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(door->call("OpenLodge"));
    for (int i = 0; i < 3; ++i) engine.step(1.0 / 60.0);
    auto* lodge = engine.findObjectOfType<TrophyLodge>();
    ASSERT_NE(lodge, nullptr) << "the lodge opened";
    // A missing object or text gives "(none)", so a wrong name shows up as a failed comparison
    // instead of a null dereference.
    auto label = [&](const char* name) {
        GameObject* o = engine.find(name);
        return o && o->getComponent<ui::Text>() ? o->getComponent<ui::Text>()->text : "(none)";
    };
    EXPECT_EQ(label("Record[deer]Count"), "1");
    EXPECT_EQ(label("Record[deer]Longest"), "142 m");
    EXPECT_EQ(label("Record[deer]Zone"), "Heart and lungs");
    EXPECT_EQ(label("Record[boar]Count"), "1");
    // The boar's kill was not clean, so there is no distance and the lodge shows a dash, not "0
    // m".
    EXPECT_EQ(label("Record[boar]Longest"), "-");
    EXPECT_EQ(label("Record[boar]Zone"), "Legs");
    // The bear has no record at all and still gets its row, with a count of 0.
    EXPECT_EQ(label("Record[bear]Count"), "0");
    ASSERT_EQ(lodge->starsShown().size(), 15u);
    // Index 0 is level 1, whose won and clean bits make two stars; level 2 has none stored.
    EXPECT_EQ(lodge->starsShown()[0], 2);
    EXPECT_EQ(lodge->starsShown()[1], 0);
    engine.setStore(nullptr);
}

}  // namespace
}  // namespace tq::test
