// Automation scripts: reading them whole, running them against a small
// scene, and the binary's exit codes.

#include "app/script.h"

#include "app/options.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace tq::app {
namespace {

using Kind = ScriptCommand::Kind;

// --- reading ----------------------------------------------------------------------

TEST(ScriptParse, ReadsEveryCommand) {
    const char* text = R"(# a comment line

frames 3
wait 1.5   # trailing comment
click SetLevel7
click "Main Menu/Play"
key Space down
key "Left Shift" tap
axis Horizontal -0.5
set-int Coins 500
set-text DailyBonus "3/14/2023 3:50:00 PM"
clock +24
clock -1.5
screenshot out/s.png
expect-int level -2
expect-text policy "say \"yes\" \\ # not a comment"
expect-active CompletedPanel true
expect-interactable Soundon false
expect-label cointext "500"
expect-scene Menu
expect-scene 5
expect-log "fog on"
quit
)";
    ScriptParse p = parseScript(text, "all.txt");
    ASSERT_EQ(p.error, "");
    const auto& c = p.script.commands;
    // Stops the test on a wrong count, because the checks below index up to c[20].
    ASSERT_EQ(c.size(), 21u);
    EXPECT_EQ(c[0].kind, Kind::Frames);
    EXPECT_EQ(c[0].integer, 3);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].number, 1.5);
    // source keeps the command as written but drops the trailing comment and the spaces before it.
    EXPECT_EQ(c[1].source, "wait 1.5");
    EXPECT_EQ(c[3].name, "Main Menu/Play");
    EXPECT_EQ(c[4].keyAction, ScriptCommand::KeyAction::Down);
    EXPECT_EQ(c[5].name, "Left Shift");
    EXPECT_EQ(c[6].number, -0.5);
    EXPECT_EQ(c[7].integer, 500);
    EXPECT_EQ(c[8].text, "3/14/2023 3:50:00 PM");
    EXPECT_EQ(c[9].number, 24.0);
    EXPECT_EQ(c[10].number, -1.5);
    EXPECT_EQ(c[11].name, "out/s.png");
    EXPECT_EQ(c[12].integer, -2);
    // Inside quotes the two escapes are undone and a hash sign is plain text, not the start of a
    // comment.
    EXPECT_EQ(c[13].text, "say \"yes\" \\ # not a comment");
    EXPECT_TRUE(c[14].flag);
    EXPECT_FALSE(c[15].flag);
    EXPECT_EQ(c[16].text, "500");
    EXPECT_EQ(c[17].name, "Menu");
    // A build index stays text in name, just like a scene's name, so both forms of expect-scene
    // share one field.
    EXPECT_EQ(c[18].name, "5");
    EXPECT_EQ(c[19].kind, Kind::ExpectLog);
    EXPECT_EQ(c[20].kind, Kind::Quit);
    EXPECT_EQ(c[20].line, 23);
}

TEST(ScriptParse, MalformedLineIsNamedWithItsNumber) {
    // message is a part of the expected error. Two bounds are derived values: 86400 seconds at
    // 1/60 s make 5184000 frames, so 5184001 is one too many, and 100 years of 365.25 days make
    // 876600 hours, so +876601 is refused.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"jump 3", "unknown command \"jump\"; commands are: frames wait click"},
        {"frames", "frames takes 1 argument, got 0; write: frames N"},
        {"frames 2 3", "takes 1 argument, got 2"},
        {"frames -1", "frames wants N >= 0"},
        {"frames 1.5", "\"1.5\" is not a whole number"},
        {"wait soon", "\"soon\" is not a number"},
        {"wait -1", "wait wants seconds >= 0"},
        {"key Space press", "\"press\" is not down, up or tap"},
        {"set-text Name bare", "the text must be in double quotes"},
        {"expect-label cointext \"500", "the quoted text is not closed"},
        {"expect-log \"a\\n\"", "only \\\" and \\\\ may follow a backslash"},
        {"expect-log \"a\"b", "a quoted text must end at a space"},
        {"click Set\"Level\"", "a quote may only start a word"},
        {"expect-active Panel yes", "\"yes\" is not true or false"},
        {"clock 24", "\"24\" is not a signed number of hours"},
        {"clock +876601", "more than 100 years in total"},
        {"clock +3000000", "more than 100 years in total"},
        {"wait 1e300", "wait wants at most 86400 seconds"},
        {"wait 86400.5", "wait wants at most 86400 seconds"},
        {"frames 9223372036854775807", "frames wants at most 5184000"},
        {"frames 5184001", "frames wants at most 5184000"},
        {"touch 0 down 1.2 0.5", "\"1.2\" is not a fraction of the window in [0, 1]"},
        {"touch 0 down 0.5 -0.1", "\"-0.1\" is not a fraction of the window in [0, 1]"},
        {"touch 10 down 0.5 0.5", "\"10\" is not a finger from 0 to 9"},
        {"touch 0 press 0.5 0.5", "\"press\" is not down, move or up"},
        {"touch 0 move 0.5 0.5", "finger 0 is not down"},
        {"touch 3 up 0.5 0.5", "finger 3 is not down"},
        {"touch 0 down 0.5", "touch takes 4 arguments, got 3; write: touch ID down|move|up X Y"},
        {"set-int Coins 3000000000", "does not fit a 32-bit stored integer"},
        {"expect-stat drawCalls <= 200 1", "expect-stat takes 3 arguments, got 4; write: "
                                           "expect-stat NAME <|<=|==|!=|>=|> VALUE"},
        {"expect-stat drawcalls <= 200", "\"drawcalls\" is not a statistic; they are: drawCalls"},
        {"expect-stat drawCalls =< 200", "\"=<\" is not one of < <= == != >= >"},
        {"expect-stat drawCalls = 200", "\"=\" is not one of"},
        {"expect-stat triangles < many", "\"many\" is not a number"},
        {"expect-stat \"objects\" > 1", "\"objects\" is not a statistic"},
        {"expect-time-scale", "expect-time-scale takes 1 argument, got 0; write: "
                              "expect-time-scale VALUE"},
        {"expect-time-scale -1", "a time scale is >= 0"},
        {"expect-time-scale paused", "\"paused\" is not a number"},
        {"click \"\"", "an empty name"},
        {"\"quit\"", "unknown command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The bad line comes third, after a good command and a comment, so the prefix with 3 shows
        // that comment lines are counted.
        ScriptParse p =
            parseScript(std::string("frames 1\n# fine\n") + c.line + "\nquit\n", "bad.txt");
        EXPECT_EQ(p.error.rfind("bad.txt:3: ", 0), 0u) << p.error;
        EXPECT_NE(p.error.find(c.message), std::string::npos) << p.error;
        // Parsing is all or nothing: the good command ahead of the bad line is not handed out
        // either.
        EXPECT_TRUE(p.script.commands.empty());
    }
}

TEST(ScriptParse, ExpectStatReadsNameComparisonAndValue) {
    using C = ScriptCommand::Compare;
    // The rows use each of the six comparison signs once. The values also show the number forms
    // that are read: an exponent, a leading plus and a fraction.
    struct Case {
        const char* line;
        const char* name;
        C compare;
        double value;
    } cases[] = {
        {"expect-stat drawCalls <= 200", "drawCalls", C::LessEqual, 200},
        {"expect-stat triangles < 1e6", "triangles", C::Less, 1e6},
        {"expect-stat cameras == 1", "cameras", C::Equal, 1},
        {"expect-stat skippedCameras != 0", "skippedCameras", C::NotEqual, 0},
        {"expect-stat objects >= +3", "objects", C::GreaterEqual, 3},
        {"expect-stat culled > 0.5  # comment", "culled", C::Greater, 0.5},
    };
    for (const Case& c : cases) {
        ScriptParse p = parseScript(c.line);
        ASSERT_EQ(p.error, "") << c.line;
        ASSERT_EQ(p.script.commands.size(), 1u);
        const ScriptCommand& cmd = p.script.commands[0];
        EXPECT_EQ(cmd.kind, Kind::ExpectStat) << c.line;
        EXPECT_EQ(cmd.name, c.name) << c.line;
        EXPECT_EQ(cmd.compare, c.compare) << c.line;
        EXPECT_EQ(cmd.number, c.value) << c.line;
    }
}

TEST(ScriptParse, CommandLineTakesTheScriptFile) {
    EXPECT_EQ(parseOptions({"--headless", "--script", "run.txt"}).options.script, "run.txt");
    EXPECT_EQ(parseOptions({"--script"}).error, "--script needs a value");
    EXPECT_EQ(parseOptions({"--script", ""}).error, "--script wants a file name");
}

TEST(ScriptParse, UnreadableFileIsNamed) {
    // The system's own reason is quoted for a missing path, while a folder and a device are
    // refused for their kind; /dev/null would otherwise read as an empty script. /proc/self/mem
    // passes as a regular file, but reading it from the start fails because nothing is mapped at
    // address zero.
    ScriptParse p = loadScript("/nonexistent/run.txt");
    EXPECT_EQ(p.error, "cannot read the script \"/nonexistent/run.txt\": No such file or directory");
    EXPECT_EQ(loadScript("/tmp").error, "the script \"/tmp\" is not a file");
    EXPECT_EQ(loadScript("/dev/null").error, "the script \"/dev/null\" is not a file");
    // A regular file whose reads fail.
    EXPECT_EQ(loadScript("/proc/self/mem").error,
              "cannot read the script \"/proc/self/mem\": Input/output error");
}

TEST(ScriptParse, AScriptOverTheSizeLimitIsRefusedUnread) {
    char tmpl[] = "/tmp/tq-big-XXXXXX";
    // mkstemp writes the final name into tmpl, which is why that is a writable array, and returns
    // the file open, so one descriptor can grow it through all three sizes.
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    const std::string frames = "frames 1\n";
    // Filled with whole lines of 9 bytes while the next one still fits: 116508 lines make 1048572
    // bytes, 4 short of the limit of 1048576. The file therefore stays a valid script.
    std::string text;
    while (text.size() + frames.size() <= kScriptMaxBytes) text += frames;
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(loadScript(tmpl).error, "") << "the largest script allowed is read";
    // One byte over; then a sparse 3 GB file, which is refused without reading it into memory.
    const char more[] = "\n";
    // With 4 bytes left this gives 4 + 1 = 5 newlines. They are written behind the text through
    // the same descriptor and bring the file to 1048577 bytes.
    const auto extra = static_cast<ssize_t>(kScriptMaxBytes - text.size() + 1);
    for (ssize_t i = 0; i < extra; ++i) ASSERT_EQ(write(fd, more, 1), 1);
    const std::string over = loadScript(tmpl).error;
    EXPECT_NE(over.find("is larger than 1048576 bytes, the most a script may hold"),
              std::string::npos)
        << over;
    // 3LL << 30 is 3221225472, which does not fit a 32-bit int, so the shift is done in long long.
    ASSERT_EQ(ftruncate(fd, 3LL << 30), 0);
    EXPECT_NE(loadScript(tmpl).error.find("is larger than 1048576 bytes"), std::string::npos);
    close(fd);
    unlink(tmpl);
}

// The bounds add up over the script and follow the frame time.
TEST(ScriptParse, FingersGoDownBeforeTheyMoveOrLift) {
    // The parser follows each finger through the script. Lifting finger 0 lets it go down again,
    // finger 1 is tracked apart from it, and a script may end with fingers still down. The
    // coordinates 0 and 1 themselves are allowed.
    EXPECT_TRUE(parseScript("touch 0 down 0 1\ntouch 0 move 1 0\ntouch 0 up 1 0\n"
                            "touch 0 down 0.5 0.5\ntouch 1 down 0.2 0.2\n")
                    .error.empty());
    EXPECT_NE(parseScript("touch 0 down 0 1\ntouch 0 down 0 1\n").error.find("already down"),
              std::string::npos);
    // Finger 4 and the point are both in range, so the missing down is the reason that remains.
    ScriptParse p = parseScript("touch 4 move 0.25 0.75\n", "t.txt");
    EXPECT_NE(p.error.find("finger 4 is not down"), std::string::npos);
    ScriptParse q = parseScript("touch 4 down 0.25 0.75\n");
    ASSERT_EQ(q.script.commands.size(), 1u);
    // The finger's number travels in integer, the field that also holds frame counts and stored
    // integers.
    EXPECT_EQ(q.script.commands[0].integer, 4);
    EXPECT_DOUBLE_EQ(q.script.commands[0].x, 0.25);
    EXPECT_DOUBLE_EQ(q.script.commands[0].y, 0.75);
}

TEST(ScriptParse, BoundsFitWhatARunCanHonour) {
    // The frame limit is one day in frames of the given length: 86400 x 60 = 5184000, but 86400 x
    // 30 = 2592000 at 1/30 s. The clock limit applies to the running total and not to a step:
    // -500000 then +900000 ends at 400000 and passes although 900000 alone is over 876600, while
    // two steps of +500000 reach 1000000 and fail.
    struct Case {
        const char* text;
        double frameTime;
        bool ok;
    } cases[] = {
        {"wait 86400\n", 1.0 / 60.0, true},
        {"frames 5184000\n", 1.0 / 60.0, true},
        {"frames 5184000\n", 1.0 / 30.0, false},
        {"frames 2592000\n", 1.0 / 30.0, true},
        {"clock +876600\nclock -876600\nclock -876600\n", 1.0 / 60.0, true},
        {"clock +2000000\n", 1.0 / 60.0, false},
        {"clock +500000\nclock +500000\n", 1.0 / 60.0, false},
        {"clock -500000\nclock +900000\n", 1.0 / 60.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseScript(c.text, "t.txt", c.frameTime).error.empty(), c.ok);
    }
}

// --- running against a scene ----------------------------------------------------------

// A shop screen: buying pays, shows the completion panel and says so.
class Shop : public Component {
  public:
    // Filled in by the scene builder once the panel exists; buying needs it set.
    Ref<GameObject> CompletedPanel;
    std::vector<std::string> heard;  // what input did, frame by frame

  protected:
    void onCreate() override {
        // The name given here is what a button binds to and what a script may click. It differs
        // from the object's name, buyMp5, so tests can click by either one and tell them apart.
        expose("Buymp5Gun", [this] {
            // Each purchase adds 100 to the stored coins, starting from 0 when the key is missing,
            // so a script can count clicks by the balance: two clicks read 200.
            store().setInt("Coins", store().getInt("Coins", 0) + 100);
            CompletedPanel->setActive(true);
            log().info("bought mp5");
        });
        // This only asks for the load; the scene changes when a frame is stepped, and scripts that
        // click Home depend on that gap.
        expose("Home", [this] { engine().loadScene("Menu"); });
    }
    // Presses and releases are noted in the frame they happen, but the axis is noted in each frame
    // it is not zero. The order of these checks also sets the order of entries made in the same
    // frame.
    void update() override {
        if (input().buttonDown("Space")) heard.push_back("space down");
        if (input().buttonUp("Space")) heard.push_back("space up");
        if (float h = input().axis("Horizontal"); h != 0.f)
            heard.push_back("h " + std::to_string(h));
    }
};

// Holds an engine with two small scenes and starts in the shop. Tests hand script text to run(),
// then read the result, the store, the shop's notes or the screenshot list.
struct ScriptFixture : ::testing::Test {
    Engine engine;
    // Assigned by the Weapon builder, so each load of that scene replaces it.
    Shop* shop = nullptr;
    std::vector<std::filesystem::path> shots;

    ScriptFixture() {
        engine.registerScene("Menu", 1, [](Engine& e) { e.createObject("MenuRoot"); });
        engine.registerScene("Weapon", 2, [this](Engine& e) {
            GameObject& canvas = e.createObject("Canvas");
            canvas.addComponent<ui::Canvas>();
            shop = &e.createObject("WeaponManager").addComponent<Shop>();
            GameObject& buy = e.createObject("buyMp5", &canvas.transform());
            buy.addComponent<ui::Button>().bind(*shop, "Buymp5Gun");
            GameObject& panel = e.createObject("CompletedPanel", &canvas.transform());
            e.createObject("home", &panel.transform())
                .addComponent<ui::Button>()
                .bind(*shop, "Home");
            e.createObject("cointext", &panel.transform()).addComponent<ui::Text>().text = "0";
            // The panel's children stay active themselves and are hidden only through this parent.
            // The tests for hidden buttons and for the note about a hidden parent rest on that.
            panel.setActive(false);
            shop->CompletedPanel = &panel;
        });
        // Switches the scene before it returns, so a test can look up objects without stepping a
        // frame first.
        engine.loadSceneNow("Weapon");
    }

    struct Result {
        ScriptRunner::State state;
        std::string failure;
        std::uint64_t frames = 0;
    };
    // Runs a script as the game's frame loop does.
    Result run(const std::string& text, double dt = 1.0 / 60.0, bool withScreenshots = false,
               const render::FrameStats* stats = nullptr) {
        ScriptParse p = parseScript(text, "t.txt");
        // A typing mistake in a test's own script shows up here instead of as an odd result of the
        // run.
        EXPECT_EQ(p.error, "");
        ScriptRunner::Hooks hooks;
        // A hook left unset means a run without rendering: expect-stat then fails, and a
        // screenshot is only logged as missing.
        if (stats) hooks.stats = [stats] { return stats; };
        if (withScreenshots)
            hooks.screenshot = [this](const std::filesystem::path& f) {
                shots.push_back(f);
                return true;
            };
        ScriptRunner r(engine, p.script, dt, hooks);
        // The engine has counted frames from earlier runs in the same test, so the result is a
        // difference from this start.
        const std::uint64_t start = engine.time().frameCount;
        // advance() carries out commands and returns how many frames to step before it is called
        // again. Zero ends the loop for a finished, quit or failed script alike; state() tells
        // which it was.
        while (std::uint64_t n = r.advance())
            for (std::uint64_t i = 0; i < n; ++i) engine.step(dt);
        return {r.state(), r.failure(), engine.time().frameCount - start};
    }
};

TEST_F(ScriptFixture, ClickRunsTheBoundOperationAndExpectationsPass) {
    // Clicks act at once, with no frame between a click and the expectation after it. The first
    // click goes by operation and the second by object name, for 100 and then 200 coins. After
    // click Home the scene is still Weapon until the single frame is stepped, which is also the
    // one frame counted below.
    Result r = run(R"(
expect-active CompletedPanel false
click Buymp5Gun
expect-int Coins 100
expect-active CompletedPanel true
expect-log "bought mp5"
click buyMp5
expect-int Coins 200
expect-label CompletedPanel/cointext "0"
expect-interactable buyMp5 true
click Home
expect-scene Weapon
frames 1
expect-scene Menu
expect-scene 1
)");
    EXPECT_EQ(r.state, ScriptRunner::State::Finished) << r.failure;
    EXPECT_EQ(r.frames, 1u);
}

TEST_F(ScriptFixture, FirstFailedExpectationStopsWithLineCommandAndFinding) {
    // Nothing after the failed line runs.
    run("set-int Coins 7\nexpect-int Coins 8\nset-int Coins 9");
    EXPECT_EQ(engine.store().getInt("Coins"), 7);
    struct Case {
        const char* script;
        const char* failure;
    } cases[] = {
        {"set-int Coins 7\nexpect-int Coins 8\nset-int Coins 9",
         "t.txt line 2: expect-int Coins 8: found 7"},
        {"expect-int Nothing 0", "line 1: expect-int Nothing 0: found no key \"Nothing\""},
        {"set-text Coins \"many\"\nexpect-int Coins 1", "found the text \"many\""},
        {"set-int Name 3\nexpect-text Name \"3\"", "found the integer 3"},
        {"set-text Name \"Ann\"\nexpect-text Name \"Bob\"",
         "line 2: expect-text Name \"Bob\": found \"Ann\""},
        {"expect-active CompletedPanel true", "found false"},
        {"expect-active cointext true", "found false (itself active, under a hidden parent)"},
        {"expect-active Ghost false", "found no object named \"Ghost\""},
        {"expect-interactable cointext true", "found no button on \"cointext\""},
        {"expect-label buyMp5 \"Buy\"", "found no Text on \"buyMp5\""},
        {"expect-label cointext \"100\"", "expect-label cointext \"100\": found \"0\""},
        {"expect-scene Menu", "found scene \"Weapon\" (build index 2)"},
        {"click Buymp5Gun\nclick Home\nexpect-scene Menu",
         "line 3: expect-scene Menu: found scene \"Weapon\" (build index 2), a load is pending"},
        {"expect-log \"bought\"", "found no such line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A fresh scene hides the panel again after rows that bought something. The store is not
        // reset, so a row sets the key it reads or asks for one that no row sets. The log is not
        // cleared either: the last row finds nothing although an earlier row logged a purchase,
        // because its runner is newer than that line.
        engine.loadSceneNow("Weapon");
        Result r = run(c.script);
        EXPECT_EQ(r.state, ScriptRunner::State::Failed);
        EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
    }
}

TEST_F(ScriptFixture, InSafeAreaHoldsTheShownRectToTheInsets) {
    ui::UiSystem& ui = ui::UiSystem::of(engine);
    ui.setScreenSize(1000, 500);
    // Insets are left, top, right and bottom, so the area runs from 40,0 to 1000 - 60 = 940 and
    // 500 - 20 = 480, the corners quoted in the failure below.
    ui.setSafeArea({40, 0, 60, 20});
    // A 100-unit square on the right edge, and one pushed half over it.
    auto& rt = engine.find("buyMp5")->addComponent<ui::RectTransform>();
    // Anchor and pivot share the right middle, which puts the square's right edge on the anchor.
    // It passes, so the anchor is measured in the inset area; in the full window the edge would
    // lie at 1000, beyond 940.
    rt.anchorMin = rt.anchorMax = rt.pivot = Vec2(1.f, 0.5f);
    rt.sizeDelta = Vec2(100.f);
    EXPECT_EQ(run("expect-in-safe-area buyMp5").state, ScriptRunner::State::Finished);
    rt.anchoredPosition.x = 50.f;
    Result out = run("expect-in-safe-area buyMp5");
    EXPECT_EQ(out.state, ScriptRunner::State::Failed);
    EXPECT_NE(out.failure.find("outside the safe area 40,0 to 940,480"), std::string::npos) << out.failure;
    // The label sits in the hidden panel, and being hidden is reported in place of a position.
    Result hidden = run("expect-in-safe-area cointext");
    EXPECT_NE(hidden.failure.find("found it not shown"), std::string::npos) << hidden.failure;
}

TEST_F(ScriptFixture, ClickOnAHiddenOrGreyedButtonFailsWithTheReason) {
    // The home button is active itself but its panel is not. The message names the button's
    // object, since the script gave only the operation.
    Result hidden = run("click Home");
    EXPECT_EQ(hidden.state, ScriptRunner::State::Failed);
    EXPECT_NE(
        hidden.failure.find("t.txt line 1: click Home: no button bound to \"Home\" takes clicks: "
                            "button \"home\" is hidden"),
        std::string::npos)
        << hidden.failure;

    // Tried by object name and then by operation: both ways to a button must respect the flag.
    engine.find("buyMp5")->getComponent<ui::Button>()->interactable = false;
    Result greyed = run("click buyMp5");
    EXPECT_NE(greyed.failure.find("button \"buyMp5\" is not interactable"), std::string::npos)
        << greyed.failure;
    Result byOp = run("click Buymp5Gun");
    EXPECT_NE(byOp.failure.find("is not interactable"), std::string::npos);
    Result none = run("click Fly");
    EXPECT_NE(none.failure.find("no button is bound to \"Fly\" and no object has that name"),
              std::string::npos);
    // A single purchase would have created this key, so none of the refused clicks reached the
    // operation.
    EXPECT_FALSE(engine.store().hasKey("Coins"));
}

TEST_F(ScriptFixture, WaitCountsFramesWhateverTheTimeScale) {
    // Frames are seconds divided by dt: 1 / 0.05 = 20, and 0.5 s plus 0.25 s at 1/60 s are 30 + 15
    // = 45. The division must land on the whole number and not one frame off. The last row stops
    // at quit, so its 9 frames are not run.
    struct Case {
        const char* script;
        double dt;
        std::uint64_t frames;
    } cases[] = {
        {"wait 1", 1.0 / 60.0, 60},
        {"wait 1", 0.05, 20},
        {"wait 0.5\nwait 0.25", 1.0 / 60.0, 45},
        {"frames 7", 0.05, 7},
        {"wait 0", 1.0 / 60.0, 0},
        {"frames 3\nquit\nframes 9", 0.05, 3},
    };
    engine.time().setTimeScale(0.0);  // a paused mission: game time stands still
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script, c.dt).frames, c.frames);
    }
    // Ending by quit is a state of its own, apart from running out of commands.
    EXPECT_EQ(run("frames 1\nquit").state, ScriptRunner::State::Quit);
}

TEST_F(ScriptFixture, KeysAndAxesReachInput) {
    // The press is noted in the first frame and not again in the second, although the key is still
    // held. The release and the axis fall into the third frame, in the order update() checks them.
    // Setting the axis to 0 keeps it out of the last two frames, where the tap yields one press
    // and one release.
    run("key Space down\nframes 2\nkey Space up\naxis Horizontal 0.5\nframes 1\naxis Horizontal 0\n"
        "key Space tap\nframes 2");
    EXPECT_EQ(shop->heard, (std::vector<std::string>{"space down", "space up", "h 0.500000",
                                                     "space down", "space up"}));
}

TEST_F(ScriptFixture, ExpectLogSearchesOnlyAfterTheLastMatch) {
    // A match uses up the log as far as the line it found. One purchase logs one line, so the
    // second search has nothing left; two purchases satisfy two searches.
    Result once = run("click Buymp5Gun\nexpect-log \"bought\"\nexpect-log \"bought\"");
    EXPECT_EQ(once.state, ScriptRunner::State::Failed);
    EXPECT_NE(once.failure.find("line 3:"), std::string::npos) << once.failure;
    EXPECT_NE(once.failure.find("found no such line"), std::string::npos);
    Result twice =
        run("click Buymp5Gun\nclick Buymp5Gun\nexpect-log \"bought\"\nexpect-log \"bought\"");
    EXPECT_EQ(twice.state, ScriptRunner::State::Finished) << twice.failure;
}

TEST_F(ScriptFixture, ClockMovesTheLocalClock) {
    const auto t0 = std::chrono::system_clock::now();
    // Pinned so that real time passing during the run does not add to the difference. What remains
    // is 24 - 1.5 = 22.5 hours, or 1350 minutes.
    engine.clock().pin(t0);
    run("clock +24\nclock -1.5");
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::minutes>(engine.clock().now() - t0).count(),
              22 * 60 + 30);
}

TEST_F(ScriptFixture, ScreenshotsGoToTheRendererOrAreLoggedAsMissing) {
    auto sink = std::make_shared<CaptureSink>();
    engine.log().addSink(sink);
    Result r = run("screenshot a.png\nframes 1\nscreenshot b.png", 1.0 / 60.0, true);
    EXPECT_EQ(r.state, ScriptRunner::State::Finished);
    // The hook gets the paths as the script wrote them and in script order.
    EXPECT_EQ(shots, (std::vector<std::filesystem::path>{"a.png", "b.png"}));
    Result without = run("screenshot c.png\nexpect-int Nothing 1");
    EXPECT_NE(without.failure.find("line 2:"),
              std::string::npos);  // it went on past the screenshot
    EXPECT_TRUE(sink->contains("screenshot \"c.png\": nothing is rendered in this run"));
}

TEST_F(ScriptFixture, AScreenshotNotWrittenFailsTheRun) {
    ScriptParse p = parseScript("screenshot full.png\nframes 1\nquit", "t.txt");
    ScriptRunner::Hooks hooks;
    // The hook that run() installs reports success each time, so this test builds its runner
    // itself.
    hooks.screenshot = [](const std::filesystem::path&) { return false; };
    ScriptRunner r(engine, p.script, 1.0 / 60.0, hooks);
    EXPECT_EQ(r.advance(), 0u);
    EXPECT_EQ(r.state(), ScriptRunner::State::Failed);
    EXPECT_EQ(r.failure(), "t.txt line 1: screenshot full.png: the screenshot was not written");
}

TEST_F(ScriptFixture, ExpectLogSeesTheLinesBeforeTheRunnerWasMade) {
    // Two runners share one log. The first starts listening when it is built, after the line was
    // logged; the second is handed this sink, which already holds the line.
    auto fromStart = std::make_shared<CaptureSink>();
    engine.log().addSink(fromStart);
    engine.log().info("progress is kept in \"/tmp/x/progress.db\"");
    ScriptParse p = parseScript("expect-log \"progress is kept in\"", "t.txt");
    ScriptRunner late(engine, p.script, 1.0 / 60.0, {});
    late.advance();
    EXPECT_EQ(late.state(), ScriptRunner::State::Failed) << "a runner of its own hears only what follows";
    ScriptRunner early(engine, p.script, 1.0 / 60.0, {}, fromStart);
    early.advance();
    EXPECT_EQ(early.state(), ScriptRunner::State::Finished) << early.failure();
}

TEST_F(ScriptFixture, ExpectStatComparesTheLastRenderedFrame) {
    // The script's names differ from some fields: cameras reads camerasRendered, skippedCameras
    // reads camerasSkipped and objects reads objectsVisible. The culled count is not set here, and
    // its row expects to find 0. Comparing 200 draw calls with 200 tells the strict signs from
    // those that allow equality.
    render::FrameStats stats;
    stats.drawCalls = 200;
    stats.triangles = 123456;
    stats.camerasRendered = 1;
    stats.camerasSkipped = 1;
    stats.objectsVisible = 1457;
    struct Case {
        const char* line;
        const char* failure;  // empty: passes
    } cases[] = {
        {"expect-stat drawCalls <= 200", ""},
        {"expect-stat drawCalls < 200", "line 1: expect-stat drawCalls < 200: found 200"},
        {"expect-stat drawCalls == 200", ""},
        {"expect-stat drawCalls != 200", "found 200"},
        {"expect-stat triangles > 100000", ""},
        {"expect-stat triangles >= 200000", "found 123456"},
        {"expect-stat cameras == 1", ""},
        {"expect-stat skippedCameras == 0", "found 1"},
        {"expect-stat objects >= 1000", ""},
        {"expect-stat culled > 0", "found 0"},
    };
    for (const Case& c : cases) {
        Result r = run(c.line, 1.0 / 60.0, false, &stats);
        if (*c.failure == '\0') {
            EXPECT_EQ(r.state, ScriptRunner::State::Finished) << c.line << ": " << r.failure;
        } else {
            EXPECT_EQ(r.state, ScriptRunner::State::Failed) << c.line;
            EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
        }
    }
    // Without a statistics hook the command must fail. Treating absent counts as zero would let an
    // upper limit such as this one pass although nothing was drawn.
    Result blind = run("frames 1\nexpect-stat drawCalls <= 200");
    EXPECT_EQ(blind.state, ScriptRunner::State::Failed);
    EXPECT_NE(blind.failure.find("line 2: expect-stat drawCalls <= 200: nothing is rendered"),
              std::string::npos)
        << blind.failure;
}

TEST_F(ScriptFixture, ExpectTimeScaleReadsTheGameClock) {
    // Each scale gets a row that matches and one that does not. The found value is printed in its
    // short form, so 0.25 appears without trailing zeros.
    struct Case {
        double scale;
        const char* line;
        const char* failure;  // empty: passes
    } cases[] = {
        {1.0, "expect-time-scale 1", ""},
        {1.0, "expect-time-scale 0", "line 1: expect-time-scale 0: found 1"},
        {0.0, "expect-time-scale 0", ""},
        {0.0, "expect-time-scale 1", "found 0"},
        {0.25, "expect-time-scale 0.25", ""},
        {0.25, "expect-time-scale 0", "found 0.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        engine.time().setTimeScale(c.scale);
        Result r = run(c.line);
        if (*c.failure == '\0') {
            EXPECT_EQ(r.state, ScriptRunner::State::Finished) << r.failure;
        } else {
            EXPECT_EQ(r.state, ScriptRunner::State::Failed);
            EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
        }
    }
}

// --- the binary ------------------------------------------------------------------------

struct Binary : ::testing::Test {
    // mkdtemp fills in the name in place and so needs a writable array; the path copies it before
    // that array goes out of scope. The folder holds the script, the output and the saved progress
    // of a test, and goes away with the fixture.
    std::filesystem::path dir = [] {
        char tmpl[] = "/tmp/tq-script-XXXXXX";
        return std::filesystem::path(mkdtemp(tmpl));
    }();
    ~Binary() override { std::filesystem::remove_all(dir); }

    // Exit code and stderr of the game run headless with `script`; its
    // standard output goes to out.txt.
    std::pair<int, std::string> run(const std::string& script, const std::string& data = "data",
                                    const std::string& options = "") {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the game opens it.
        std::ofstream(dir / "s.txt") << script;
        // The shell splits the command into words, so options can carry several options in one
        // string.
        const std::string cmd = std::string(TQ_BINARY) + " --headless --data-dir " +
                                (dir / data).string() + " --script " + (dir / "s.txt").string() +
                                " " + options + " > " + (dir / "out.txt").string() + " 2> " +
                                (dir / "err.txt").string();
        const int status = std::system(cmd.c_str());
        std::ifstream err(dir / "err.txt");
        // An exit code lies between 0 and 255, so -1 marks a run that did not exit normally. The
        // stream iterators read the error text whole, with spaces and line ends kept.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                {std::istreambuf_iterator<char>(err), {}}};
    }
};

TEST_F(Binary, ExitCodesFollowTheScript) {
    // The codes are 0 for a script that ran to its end, 1 for a failed expectation and 2 for a
    // script refused before the run.
    auto [ok, okErr] = run("frames 3\nset-int Coins 5\nexpect-int Coins 5\n");
    EXPECT_EQ(ok, 0) << okErr;

    auto [failed, failedErr] = run("frames 2\nset-int Coins 5\n\nexpect-int Coins 6\nquit\n");
    EXPECT_EQ(failed, 1);
    EXPECT_NE(failedErr.find("line 4: expect-int Coins 6: found 5"), std::string::npos)
        << failedErr;

    auto [bad, badErr] = run("frames 2\nset-int Coins five\n", "untouched");
    EXPECT_EQ(bad, 2);
    EXPECT_NE(badErr.find("s.txt:2: \"five\" is not a whole number"), std::string::npos) << badErr;
    // Nothing ran: not even the store was opened.
    EXPECT_FALSE(std::filesystem::exists(dir / "untouched"));
}

TEST_F(Binary, ExpectLogSeesTheStartUp) {
    // The search is the first command, ahead of any frame, so it passes only if the script can see
    // lines logged before it began.
    auto [code, err] = run("expect-log \"progress is kept in\"\nframes 1\n");
    EXPECT_EQ(code, 0) << err;
}

TEST_F(Binary, UnreadableScriptExitsTwo) {
    // Put together by hand because run() always writes a script file and passes that one.
    const std::string cmd = std::string(TQ_BINARY) + " --headless --data-dir " +
                            (dir / "d").string() + " --script /proc/self/mem 2> " +
                            (dir / "err.txt").string();
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "the run died";
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream in(dir / "err.txt");
    const std::string err{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(err.find("cannot read the script \"/proc/self/mem\""), std::string::npos) << err;
}

TEST_F(Binary, RendererCountsAreCheckedAndPrintedOncePerSecond) {
    // The hunt with its objective panel up: the level camera covers the
    // player's, which is skipped.
    auto [code, err] = run(
        "frames 62\nexpect-stat cameras >= 1\nexpect-stat skippedCameras == 1\n"
        "expect-stat drawCalls <= 200\nexpect-stat objects > 10\nexpect-stat triangles > 1000\n",
        "data", "--scene 5 --window 320x180 --stats");
    EXPECT_EQ(code, 0) << err;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(out, l);)
        if (l.rfind("stats: ", 0) == 0) lines.push_back(l);
    // The script steps 62 frames: the first 60 fill one second and print one line, and a second
    // line would need 120.
    ASSERT_EQ(lines.size(), 1u);  // after 60 frames of 1/60 s
    EXPECT_NE(lines[0].find(" (1 skipped), "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("| Main Camera: skipped |"), std::string::npos) << lines[0];

    // The --stats option is left out here: it is wanted for the printed lines, while expect-stat
    // works without it. The message is matched only up to the count, which depends on the scene.
    auto [over, overErr] = run("frames 2\nexpect-stat drawCalls < 1\n", "data",
                               "--scene 5 --window 320x180");
    EXPECT_EQ(over, 1);
    EXPECT_NE(overErr.find("line 2: expect-stat drawCalls < 1: found "), std::string::npos)
        << overErr;
}

}  // namespace
}  // namespace tq::app
