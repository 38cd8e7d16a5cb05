// The settings panel: each option, pressed as a button, is stored in its key
// and read back the same after a restart (a fresh store on the same folder);
// the chosen option shows as chosen; stored values out of range come back
// clamped, named in one log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "frontend/game_settings.h"
#include "frontend/settings_panel.h"
#include "frontend/touch_controls.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/naming.h"

namespace tq::test {
namespace {

// One option of one row, to be pressed in a run of its own.
struct OptionCase {
    std::string row;
    int value;  // not the default, so a lost write shows
};

// Built from the panel's own rows, so an option added there is tested without a change here.
// LeftHanded is compared with 0 instead of GameSettings, because it is kept under a key of
// TouchControls.
std::vector<OptionCase> optionCases() {
    const GameSettings defaults;
    std::vector<OptionCase> out;
    for (const SettingsPanel::Row& r : SettingsPanel::rows())
        for (const auto& [value, caption] : r.options)
            if (std::string(r.name) == "LeftHanded" ? value != 0
                                                    : value != SettingsPanel::valueOf(defaults, r.name))
                out.push_back({r.name, value});
    return out;
}

class SettingsRoundTrip : public ::testing::TestWithParam<OptionCase> {
  protected:
    // The folder name holds the process id, the row and the value, so that cases run in parallel
    // processes don't share a database.
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("tq_settings_" + std::to_string(::getpid()) + "_" +
                                 GetParam().row + std::to_string(GetParam().value));
    void TearDown() override { std::filesystem::remove_all(dir); }
};

// Two scopes fix the order of the end: the engine goes first, while the store it points to is
// still open, then the store is closed, and only then is the folder opened again.
TEST_P(SettingsRoundTrip, SurvivesARestart) {
    const OptionCase& c = GetParam();
    std::filesystem::remove_all(dir);
    Log quiet;
    {
        SqliteStore store(dir, quiet);
        {
        Engine engine{1};
        engine.setStore(&store);
        // current() is shared by the whole process. Loading from the empty store sets it to the
        // defaults, so that the press below is a real change; the last line of the test resets it
        // for later tests.
        GameSettings::current() = GameSettings::load(store, quiet);
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        ASSERT_TRUE(engine.loadSceneNow("Menu"));
        engine.step(1.0 / 60.0);
        GameObject* settings = ui::findObject(engine, "Settings");
        ASSERT_NE(settings, nullptr);
        // The panel needs to be active for a frame before its buttons are looked up.
        settings->setActive(true);
        engine.step(1.0 / 60.0);
        const std::string op = SettingsPanel::operationFor(c.row, c.value);
        ui::ButtonLookup b = ui::findButtonToClick(engine, op);
        ASSERT_NE(b.button, nullptr) << b.why;
        ASSERT_TRUE(b.button->click());
        engine.step(1.0 / 60.0);
        // Shown as chosen: gold, the row's others not.
        for (const SettingsPanel::Row& r : SettingsPanel::rows()) {
            if (c.row != r.name) continue;
            for (const auto& [value, caption] : r.options) {
                GameObject* o = ui::findObject(engine, SettingsPanel::operationFor(c.row, value));
                ASSERT_NE(o, nullptr);
                // Gold is recognised by its green channel being above 0.7. The comparison works
                // both ways: the chosen option must pass the limit and each other option of the
                // row must stay under it.
                const float g = o->getComponent<ui::Image>()->color.g;
                EXPECT_EQ(g > 0.7f, value == c.value) << caption;
            }
        }
        }
        store.close();
    }
    // A second store object on the same folder has nothing in memory from the first, so the value
    // read can only come from disk.
    SqliteStore again(dir, quiet);
    const GameSettings read = GameSettings::load(again, quiet);
    // LeftHanded is read straight from its key, as GameSettings does not hold it.
    const int now = c.row == "LeftHanded" ? again.getInt(TouchControls::kLeftHandedKey, 0)
                                          : SettingsPanel::valueOf(read, c.row);
    EXPECT_EQ(now, c.value);
    GameSettings::current() = GameSettings{};
}

INSTANTIATE_TEST_SUITE_P(Frontend, SettingsRoundTrip, ::testing::ValuesIn(optionCases()),
                         [](const ::testing::TestParamInfo<OptionCase>& p) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so a row with a space or a negative value would need another way of
                             // naming.
                             return p.param.row + std::to_string(p.param.value);
                         });

// Each stored value is outside what its setting allows: 200 becomes a field of view of 90, -5 a
// look speed of 0.25, 50 a frame cap of 60, 140 a gain of 1, and 9 the quality High. A bad value
// thus ends at an allowed one, not at an error.
TEST(Settings, OutOfRangeValuesAreClampedWithOneLogLine) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("tq_settings_bad_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Log log;
    auto capture = std::make_shared<CaptureSink>();
    log.addSink(capture);
    SqliteStore store(dir, log);
    store.setInt(GameSettings::kFovKey, 200);
    store.setInt(GameSettings::kLookTouchKey, -5);
    store.setInt(GameSettings::kFrameCapKey, 50);
    store.setInt(GameSettings::kMasterGainKey, 140);
    store.setInt(GameSettings::kQualityKey, 9);
    // Drops whatever was logged while opening and filling the store, so the count below belongs to
    // load alone.
    capture->clear();
    const GameSettings s = GameSettings::load(store, log);
    EXPECT_FLOAT_EQ(s.fov, 90.f);
    EXPECT_FLOAT_EQ(s.lookTouch, 0.25f);
    EXPECT_EQ(s.frameCap, 60);
    EXPECT_FLOAT_EQ(s.masterGain, 1.f);
    EXPECT_EQ(s.quality, GameSettings::Quality::High);
    // All five keys must stand in the log, yet the message itself may appear only once, not once
    // per key.
    ASSERT_EQ(capture->count("settings out of range"), 1u);
    for (const char* key : {"tq.fov", "tq.lookTouch", "tq.frameCap", "tq.masterGain", "tq.quality"})
        EXPECT_TRUE(capture->contains(key)) << key;
    // Good values say nothing.
    s.save(store);
    // The save has replaced the bad values with the clamped ones, so this load finds nothing to
    // correct. It also shows that each clamped value is itself within range.
    capture->clear();
    GameSettings::load(store, log);
    EXPECT_EQ(capture->count("settings out of range"), 0u);
    // The store is closed before its folder is deleted, so no open database file is removed.
    store.close();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tq::test
