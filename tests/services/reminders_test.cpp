/*
 * Covers the daily reminder and the start of the online services. The reminder tests follow a
 * notification from the handler's start, through the desktop backend and its store, to the toast
 * shown in the game; they imitate restarts by building one GameRun after another on the same
 * folder. Old text files are also fed in, to check what is carried over and what is refused. The
 * services tests swap in a desktop or scripted core and check the environment name passed on and
 * how failures are handled.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/device/desktop_notifications.h"
#include "platform/device/services_core.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_store.h"
#include "services/initialize_services.h"
#include "services/notification_handler.h"

namespace tq {
namespace {

using Clock = std::chrono::system_clock;
const Clock::time_point kStart = Clock::time_point(std::chrono::hours(480000));

struct Reminders : ::testing::Test {
    // The process id and the test name keep parallel runs apart. The name of a parameterised test
    // contains a slash, so the folder can be nested, which is why create_directories() is used.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tq-reminders-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Reminders() {
        std::filesystem::create_directories(dir);
        // The flag is static and lets one reminder through for the life of the process. A test
        // that imitates a new run has to clear it, since the process itself does not restart.
        NotificationHandler::addedReminder = false;  // a fresh run of the app
    }
    ~Reminders() override {
        std::filesystem::remove_all(dir);
        NotificationHandler::addedReminder = false;
    }
    // Creates the handler and steps the frame in which it starts; the channel and the reminder are
    // sent by the time this returns.
    static void start(Engine& e, const char* name = "Notifications") {
        e.createObject(name).addComponent<NotificationHandler>();
        e.step(1.0 / 60);
    }
};

TEST_F(Reminders, OneReminderARunAndTheChannelEveryStart) {
    Engine e;
    e.clock().pin(kStart);
    auto notes = std::make_shared<device::RecordingNotifications>();
    e.provide<device::LocalNotifications>(notes);
    start(e);
    // A second handler in the same engine and run: the channel is registered again, but
    // addedReminder holds back another reminder.
    start(e, "SecondScene");
    ASSERT_EQ(notes->channels.size(), 2u) << "registered at every start";
    const device::NotificationChannel& ch = notes->channels[0];
    EXPECT_EQ(ch.id, "channel_id");
    EXPECT_EQ(ch.name, "Default Channel");
    EXPECT_EQ(ch.description, "Generic notifications");
    EXPECT_EQ(ch.importance, 3);
    EXPECT_EQ(ch.lockScreenVisibility, 0);
    EXPECT_FALSE(ch.canBypassDnd || ch.canShowBadge || ch.enableLights || ch.enableVibration);
    EXPECT_TRUE(ch.group.empty() && ch.vibrationPattern.empty());
    ASSERT_EQ(notes->sent.size(), 1u) << "scheduled once in the run";
    device::Notification want;
    want.title = "Timberline Quarry";
    want.text = "Come back and enjoy the Hunt!";
    want.fireTime = kStart + std::chrono::hours(24);
    // The whole structure is compared, so any field the handler sets beyond title, text and time
    // fails here.
    EXPECT_EQ(notes->sent[0].notification, want) << "everything else at its zero value";
    EXPECT_EQ(notes->sent[0].channel, "channel_id");
    EXPECT_TRUE(NotificationHandler::addedReminder);
}

// One run of the game: its own engine on the store in the test's folder.
struct GameRun {
    // Member order matters. The store is built on storeLog and the engine keeps a pointer to the
    // store, so both must come before the engine in order to be destroyed after it.
    Log storeLog;
    SqliteStore store;
    Engine e;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    std::shared_ptr<device::DesktopNotifications> backend;
    GameRun(const std::filesystem::path& dir, Clock::time_point now) : store(dir, storeLog) {
        e.log().addSink(logged);
        e.setStore(&store);
        e.clock().pin(now);
        // Installed last, because it needs what the lines above set up: it reads the store, and it
        // can already log about an old file, which the tests look for without stepping a frame.
        backend = device::DesktopNotifications::install(e, {dir / "notifications.txt", false});
    }
};

TEST_F(Reminders, ThreeRunsLeaveThreeReminders) {
    for (int run = 1; run <= 3; ++run) {
        // Stands for a process restart; without it the second and third runs would add no
        // reminder.
        NotificationHandler::addedReminder = false;
        GameRun r(dir, kStart + std::chrono::hours(run));
        start(r.e);
        EXPECT_EQ(r.backend->pending().size(), static_cast<std::size_t>(run));
    }
    GameRun later(dir, kStart);
    ASSERT_EQ(later.backend->pending().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Run i + 1 started i + 1 hours after kStart and asked for 24 hours more, so the three
        // fall due at 25, 26 and 27 hours, in the order they were added.
        EXPECT_EQ(later.backend->pending()[static_cast<std::size_t>(i)].fireTime,
                  kStart + std::chrono::hours(i + 1 + 24));
        EXPECT_EQ(later.backend->pending()[static_cast<std::size_t>(i)].text,
                  "Come back and enjoy the Hunt!");
    }
    EXPECT_TRUE(later.backend->channels().empty()) << "channels are registered by each run";
    EXPECT_FALSE(std::filesystem::exists(dir / "notifications.txt")) << "one file of ours";
}

TEST_F(Reminders, ADueReminderShowsInTheGameAndLeavesTheStore) {
    {
        GameRun r(dir, kStart);
        start(r.e);
        r.e.clock().advanceHours(23.9);
        r.e.step(1.0 / 60);
        EXPECT_EQ(r.backend->pending().size(), 1u) << "not yet due";
        // 23.9 + 0.2 = 24.1 hours, just past the 24 at which the reminder is due.
        r.e.clock().advanceHours(0.2);
        r.e.step(1.0 / 60);
        EXPECT_TRUE(r.backend->pending().empty());
        EXPECT_EQ(r.backend->lastShownThrough(), "toast");
        EXPECT_NE(r.e.find("ReminderToast/Box/Text"), nullptr);
    }
    // This run's clock is back at kStart, before the due time, so the reminder would be pending
    // again if it were still stored.
    GameRun next(dir, kStart);
    EXPECT_TRUE(next.backend->pending().empty());
}

TEST_F(Reminders, TextsWithTabsAndLineBreaksComeBackWhole) {
    {
        // The block ends this run before the next one opens the same store, so the texts compared
        // below have been through storage and not just memory.
        GameRun r(dir, kStart);
        device::Notification n;
        n.title = "a\tb\\c";
        n.text = "line one\nline two";
        n.fireTime = kStart + std::chrono::hours(1);
        r.backend->sendNotification(n, "channel_id");
    }
    GameRun r(dir, kStart);
    ASSERT_EQ(r.backend->pending().size(), 1u);
    EXPECT_EQ(r.backend->pending()[0].title, "a\tb\\c");
    EXPECT_EQ(r.backend->pending()[0].text, "line one\nline two");
}

long long secondsOf(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// The file earlier versions kept: carried over by the first run, then never
// read or written again (a reminder shown since does not come back).
TEST_F(Reminders, TheOldFileIsCarriedOverOnceAndLeftAlone) {
    const auto file = dir / "notifications.txt";
    // Fields are separated by tabs. The last text holds a backslash followed by the letter t, the
    // file's escape for a tab, and must come back as a real tab.
    const std::string old =
        "channel\tchannel_id\tDefault Channel\tGeneric notifications\t3\t0\n"
        "reminder\t4\t" + std::to_string(secondsOf(kStart - std::chrono::hours(1))) +
        "\tchannel_id\tDue\tnow\n"
        "reminder\t9\t" + std::to_string(secondsOf(kStart + std::chrono::hours(10))) +
        "\tchannel_id\tLater\ttab\\there\n";
    std::ofstream(file) << old;
    {
        GameRun r(dir, kStart);
        // Both reminders are carried over at first, even the one an hour overdue; it is shown and
        // removed by the first frame, not dropped while reading.
        ASSERT_EQ(r.backend->pending().size(), 2u);
        EXPECT_EQ(r.backend->pending()[1].text, "tab\there");
        r.e.step(1.0 / 60);
        ASSERT_EQ(r.backend->pending().size(), 1u) << "the due one is shown";
        EXPECT_TRUE(r.logged->contains("carried 2 reminder(s) over"));
    }
    GameRun again(dir, kStart);
    // The old file still lists both reminders, so reading it a second time would bring back the
    // one already shown.
    ASSERT_EQ(again.backend->pending().size(), 1u) << "carried over once only";
    EXPECT_EQ(again.backend->pending()[0].id, 9);
    EXPECT_EQ(again.backend->pending()[0].title, "Later");
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old) << "left as it was";
}

struct OldLine {
    const char* name;
    std::string id, time;
    std::size_t carried;
    int nextId;  // the id the next reminder gets
};

class OldReminderLine : public Reminders, public ::testing::WithParamInterface<OldLine> {};

// Ids and times from an old file are checked before they become numbers of
// ours: an id at the top of the range leaves the next one no room above it,
// and a time far ahead does not fit the clock.
TEST_P(OldReminderLine, IsCarriedOverOnlyInRange) {
    const OldLine& c = GetParam();
    std::ofstream(dir / "notifications.txt")
        << "reminder\t" << c.id << "\t" << c.time << "\tchannel_id\tT\tX\n";
    GameRun r(dir, kStart);
    EXPECT_EQ(r.backend->pending().size(), c.carried);
    // A refused line is reported once, and an accepted one leaves no such message.
    EXPECT_EQ(r.logged->count("unreadable or out-of-range line(s)"), c.carried ? 0u : 1u);
    device::Notification n;
    n.fireTime = kStart + std::chrono::hours(2);
    // Shows where numbering continues: after a carried id of 7 the next is 8, while after a
    // refused line it begins at 1.
    EXPECT_EQ(r.backend->sendNotification(n, "channel_id"), c.nextId);
}

// Five hours ahead of the pinned clock, so an accepted reminder is still pending when it is
// counted.
const std::string kLater = std::to_string(secondsOf(kStart + std::chrono::hours(5)));

// 2147483647 is the largest 32-bit int: it is accepted, but the next id starts again at 1.
// 4294967297 is 2^32 + 1 and would turn into 1 if it were cut to 32 bits. The far time fits a
// 64-bit count of seconds but not the clock's finer ticks, and "9e18" is not a plain whole number.
INSTANTIATE_TEST_SUITE_P(
    Reminders, OldReminderLine,
    ::testing::Values(OldLine{"InRange", "7", kLater, 1, 8},
                      OldLine{"IdAtTheTop", "2147483647", kLater, 1, 1},
                      OldLine{"IdPast32Bits", "4294967297", kLater, 0, 1},
                      OldLine{"IdZero", "0", kLater, 0, 1},
                      OldLine{"NegativeId", "-3", kLater, 0, 1},
                      OldLine{"TimeFarAhead", "7", "9000000000000000000", 0, 1},
                      OldLine{"TimeBefore1970", "7", "-5", 0, 1},
                      OldLine{"TimeNotANumber", "7", "9e18", 0, 1}),
    [](const auto& p) { return std::string(p.param.name); });

// --- online services ---------------------------------------------------------------

struct Services : ::testing::Test {
    Engine e;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    // Built from the engine, so it has to be declared after it.
    std::shared_ptr<device::DesktopServicesCore> core = std::make_shared<device::DesktopServicesCore>(e);
    Services() {
        e.log().addSink(logged);
        e.provide<device::ServicesCore>(core);
    }
};

TEST_F(Services, StartUnderProductionByDefault) {
    auto& s = e.createObject("Services").addComponent<InitializeServices>();
    EXPECT_EQ(s.environment, "production");
    e.step(1.0 / 60);
    e.step(1.0 / 60);
    EXPECT_EQ(core->environment(), "production");
}

TEST_F(Services, AFailureIsSwallowed) {
    auto& s = e.createObject("Services").addComponent<InitializeServices>();
    s.environment = "Not A Name!";
    for (int i = 0; i < 3; ++i) e.step(1.0 / 60);
    // The invalid name must leave the core without an environment, and the loop below checks that
    // the failure produced no error-level line.
    EXPECT_EQ(core->environment(), "");
    for (const auto& l : logged->lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(Services, TheOptionsCarryTheEnvironment) {
    auto scripted = std::make_shared<device::ScriptedServicesCore>();
    // Replaces the fixture's core before the first frame, so that the request made at start
    // reaches the scripted one, which holds it until the test answers.
    e.provide<device::ServicesCore>(scripted);
    auto& s = e.createObject("Services").addComponent<InitializeServices>();
    s.environment = "staging";
    e.step(1.0 / 60);
    ASSERT_EQ(scripted->requests.size(), 1u);
    EXPECT_EQ(scripted->requests[0].options.environmentName, "staging");
    // Answers with an error message, the failing outcome; the next frame gives the component its
    // chance to handle it before the log is read.
    scripted->requests[0].done(std::string("services are down"));
    e.step(1.0 / 60);
    for (const auto& l : logged->lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

}  // namespace
}  // namespace tq
