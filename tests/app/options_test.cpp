/*
 * Checks how a command line, given as a list of words, becomes an Options value or is refused with
 * a message. Good lines must leave the error empty and fill the fields; bad lines are rows of a
 * table that pair the arguments with a part of the message. Rules that join two options, such as
 * insets against the window size, are tried with either option first. The last test looks up
 * option names in the usage text.
 */
#include <gtest/gtest.h>

#include "app/options.h"

namespace tq::app {
namespace {

TEST(Options, GoodLineFillsEveryField) {
    auto r =
        parseOptions({"--headless", "--dt", "0.02", "--seed", "99", "--data-dir", "/tmp/d",
                      "--frames", "120", "--scene", "Menu", "--window", "800x600", "--fullscreen",
                      "--gles"});
    // Asserted before the optionals below are dereferenced, since reading an unset one is
    // undefined.
    ASSERT_EQ(r.error, "");
    const Options& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(*o.dt, 0.02);
    EXPECT_EQ(o.seed, 99u);
    EXPECT_EQ(*o.dataDir, "/tmp/d");
    EXPECT_EQ(*o.frames, 120u);
    EXPECT_EQ(*o.scene, "Menu");
    EXPECT_EQ(o.windowWidth, 800);
    EXPECT_EQ(o.windowHeight, 600);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.gles);
    EXPECT_FALSE(parseOptions({}).options.gles) << "desktop OpenGL unless asked";
}

TEST(Options, ScreenshotNamesItsFile) {
    auto r = parseOptions({"--headless", "--screenshot", "shots/s.png"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(*r.options.screenshot, "shots/s.png");
    EXPECT_FALSE(parseOptions({}).options.screenshot);
}

TEST(Options, SettingsKeepTheirOrderAndTheRestOfTheValue) {
    // A setting splits at its first equals sign, so the one inside the value of probe.url stays.
    // An empty value is kept as a setting of its own, and the expected list also fixes the order
    // given on the line.
    auto r = parseOptions({"--set", "ads.fill=false", "--set", "probe.url=http://h/?a=b", "--set",
                           "device.installed-apps="});
    ASSERT_EQ(r.error, "");
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(r.options.settings, (std::vector<Pair>{{"ads.fill", "false"},
                                                     {"probe.url", "http://h/?a=b"},
                                                     {"device.installed-apps", ""}}));
}

TEST(Options, PhoneShapesAndTheirSafeArea) {
    // A row without --window expects the default size of 1280x720, and one without --safe-area
    // expects zero insets. The insets stand in the order left, top, right, bottom and are in the
    // same unit as the window size.
    struct Case {
        std::vector<std::string> args;
        int width, height;
        SafeArea safe;
    } cases[] = {
        {{"--window", "2400x1080", "--safe-area", "120,0,0,0"}, 2400, 1080, {120, 0, 0, 0}},
        {{"--safe-area", "0,10,40,20", "--window", "1600x720"}, 1600, 720, {0, 10, 40, 20}},
        {{"--window", "256x256"}, 256, 256, {}},  // square is not portrait
        // Exactly half the window left is enough.
        {{"--safe-area", "640,0,0,0"}, 1280, 720, {640, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto r = parseOptions(c.args);
        // args[1] is the value of the first option, which each row has, so it is enough to name
        // the failing row.
        ASSERT_EQ(r.error, "") << c.args[1];
        EXPECT_EQ(r.options.windowWidth, c.width);
        EXPECT_EQ(r.options.windowHeight, c.height);
        EXPECT_EQ(r.options.safeArea, c.safe) << c.args[1];
    }
    EXPECT_EQ(parseOptions({}).options.safeArea, SafeArea{});
}

// No option leaves the optional empty, which is not the same as zero: the table of bad lines has
// zero refused.
TEST(Options, TimedFramesAreABatchSizeOrNone) {
    EXPECT_EQ(*parseOptions({"--time-frames", "600"}).options.timeFrames, 600u);
    EXPECT_FALSE(parseOptions({}).options.timeFrames);
}

TEST(Options, StatsAreOffUnlessAsked) {
    EXPECT_TRUE(parseOptions({"--headless", "--stats"}).options.stats);
    EXPECT_FALSE(parseOptions({"--headless"}).options.stats);
}

// dt stays unset here instead of holding a default number, so a caller can tell that no frame time
// was asked for.
TEST(Options, EmptyLineKeepsTheDefaults) {
    auto r = parseOptions({});
    ASSERT_EQ(r.error, "");
    EXPECT_FALSE(r.options.headless);
    EXPECT_FALSE(r.options.dt);
    EXPECT_EQ(r.options.windowWidth, 1280);
    EXPECT_EQ(r.options.windowHeight, 720);
}

// A command line that must be refused, with a part of the message it must give. A row may stop at
// the words that matter to it, so some rows pin the whole range or size and others just the
// option's name and complaint.
struct BadLine {
    std::vector<std::string> args;
    const char* says;
};

class BadOptions : public ::testing::TestWithParam<BadLine> {};

// A line accepted by mistake fails here as well: its error is empty, and no non-empty text is
// found in an empty string.
TEST_P(BadOptions, AreRefusedWithAReason) {
    auto r = parseOptions(GetParam().args);
    EXPECT_NE(r.error.find(GetParam().says), std::string::npos) << r.error;
}

// Several rows sit one step past a bound: 8193 against 8192, 0.00009 against 0.0001, and 719x720,
// which is portrait by one. The inset rows work out like this: 400 and 300 leave 580 of 1280
// columns, under the half of 640; 300 and 300 leave 480 of 1080 rows, under 540; 361 leaves 359 of
// 720 rows, one under 360.
INSTANTIATE_TEST_SUITE_P(
    App, BadOptions,
    ::testing::Values(BadLine{{"--bogus"}, "unknown option \"--bogus\""},
                      BadLine{{"--dt"}, "--dt needs a value"},
                      BadLine{{"--dt", "0"}, "--dt wants seconds"},
                      BadLine{{"--dt", "nan"}, "--dt wants seconds"},
                      BadLine{{"--dt", "-1"}, "--dt wants seconds"},
                      // Below the shortest frame time a `wait` never ends.
                      BadLine{{"--dt", "5e-324"}, "--dt wants seconds in [0.0001, 1]"},
                      BadLine{{"--dt", "1e-300"}, "--dt wants seconds in [0.0001, 1]"},
                      BadLine{{"--dt", "0.00009"}, "--dt wants seconds in [0.0001, 1]"},
                      // An option where a value belongs is a forgotten value.
                      BadLine{{"--data-dir", "--headless"},
                              "--data-dir needs a value, not the option \"--headless\""},
                      BadLine{{"--script", "--frames", "3"}, "--script needs a value, not"},
                      BadLine{{"--screenshot", "--stats"}, "--screenshot needs a value, not"},
                      BadLine{{"--dt", "--headless"}, "--dt needs a value, not"},
                      BadLine{{"--seed", "abc"}, "--seed wants a whole number"},
                      BadLine{{"--seed", "-4"}, "--seed wants a whole number"},
                      BadLine{{"--frames", "12x"}, "--frames wants a whole number"},
                      BadLine{{"--time-frames", "0"}, "--time-frames wants a whole number"},
                      BadLine{{"--time-frames", "-3"}, "--time-frames wants a whole number"},
                      BadLine{{"--time-frames"}, "--time-frames needs a value"},
                      BadLine{{"--window", "800"}, "--window wants WIDTHxHEIGHT"},
                      BadLine{{"--window", "10x10"}, "--window wants WIDTHxHEIGHT"},
                      BadLine{{"--window", "x600"}, "--window wants WIDTHxHEIGHT"},
                      BadLine{{"--window", "8193x600"}, "to 8192x8192"},
                      BadLine{{"--window", "16384x16384"}, "to 8192x8192"},
                      // Landscape only, with the size to use named.
                      BadLine{{"--window", "1080x2400"},
                              "--window 1080x2400 is portrait; the game plays in landscape: use "
                              "2400x1080"},
                      BadLine{{"--window", "719x720"}, "use 720x719"},
                      BadLine{{"--safe-area"}, "--safe-area needs a value"},
                      BadLine{{"--safe-area", "120"}, "--safe-area wants LEFT,TOP,RIGHT,BOTTOM"},
                      BadLine{{"--safe-area", "120,0,0"}, "--safe-area wants LEFT,TOP"},
                      BadLine{{"--safe-area", "120,0,0,0,0"}, "--safe-area wants LEFT,TOP"},
                      BadLine{{"--safe-area", "120,,0,0"}, "--safe-area wants LEFT,TOP"},
                      BadLine{{"--safe-area", "-5,0,0,0"}, "--safe-area wants LEFT,TOP"},
                      BadLine{{"--safe-area", "12a,0,0,0"}, "--safe-area wants LEFT,TOP"},
                      BadLine{{"--safe-area", "99999,0,0,0"}, "--safe-area wants LEFT,TOP"},
                      // Insets must leave at least half the window, whichever option came first.
                      BadLine{{"--safe-area", "400,0,300,0"},
                              "--safe-area 400,0,300,0 leaves less than half of the 1280x720 "
                              "window"},
                      BadLine{{"--safe-area", "0,300,0,300", "--window", "2400x1080"},
                              "leaves less than half of the 2400x1080 window"},
                      BadLine{{"--window", "1600x720", "--safe-area", "0,361,0,0"},
                              "leaves less than half"},
                      BadLine{{"--scene", ""}, "--scene wants"},
                      BadLine{{"--data-dir", ""}, "--data-dir wants a folder"},
                      BadLine{{"--screenshot"}, "--screenshot needs a value"},
                      BadLine{{"--screenshot", ""}, "--screenshot wants a file name"},
                      BadLine{{"--set"}, "--set needs a value"},
                      BadLine{{"--set", "nokey"}, "--set wants KEY=VALUE"},
                      BadLine{{"--set", "=v"}, "--set wants KEY=VALUE"}));

// The names are written out by hand and not taken from the parser, so a new option is checked here
// once its name is added to this list.
TEST(Options, UsageListsEveryOption) {
    for (const char* opt : {"--help", "--version", "--headless", "--dt", "--seed", "--data-dir",
                            "--frames", "--time-frames", "--scene", "--window", "--safe-area", "--fullscreen",
                            "--screenshot", "--stats", "--set"})
        EXPECT_NE(usage().find(opt), std::string::npos) << opt;
}

}  // namespace
}  // namespace tq::app
