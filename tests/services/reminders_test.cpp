#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "platform/device/desktop_notifications.h"
#include "platform/device/services_core.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "services/initialize_services.h"
#include "services/notification_handler.h"

namespace tq {
namespace {

using Clock = std::chrono::system_clock;
const Clock::time_point kStart = Clock::time_point(std::chrono::hours(480000));

struct Reminders : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tq-reminders-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Reminders() {
        std::filesystem::create_directories(dir);
        NotificationHandler::addedReminder = false;  // a fresh run of the app
    }
    ~Reminders() override {
        std::filesystem::remove_all(dir);
        NotificationHandler::addedReminder = false;
    }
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
    EXPECT_EQ(notes->sent[0].notification, want) << "everything else at its zero value";
    EXPECT_EQ(notes->sent[0].channel, "channel_id");
    EXPECT_TRUE(NotificationHandler::addedReminder);
}

TEST_F(Reminders, ThreeRunsLeaveThreeReminders) {
    const auto file = dir / "notifications.txt";
    for (int run = 1; run <= 3; ++run) {
        NotificationHandler::addedReminder = false;
        Engine e;
        e.clock().pin(kStart + std::chrono::hours(run));
        auto backend = device::DesktopNotifications::install(e, {file, false});
        start(e);
        EXPECT_EQ(backend->pending().size(), static_cast<std::size_t>(run));
    }
    Engine later;
    later.clock().pin(kStart);
    auto backend = device::DesktopNotifications::install(later, {file, false});
    ASSERT_EQ(backend->pending().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(backend->pending()[static_cast<std::size_t>(i)].fireTime,
                  kStart + std::chrono::hours(i + 1 + 24));
        EXPECT_EQ(backend->pending()[static_cast<std::size_t>(i)].text, "Come back and enjoy the Hunt!");
    }
    EXPECT_EQ(backend->channels().size(), 1u) << "one channel, registered again";
}

TEST_F(Reminders, ADueReminderShowsInTheGameAndLeavesTheFile) {
    const auto file = dir / "notifications.txt";
    Engine e;
    e.clock().pin(kStart);
    auto backend = device::DesktopNotifications::install(e, {file, false});
    start(e);
    e.clock().advanceHours(23.9);
    e.step(1.0 / 60);
    EXPECT_EQ(backend->pending().size(), 1u) << "not yet due";
    e.clock().advanceHours(0.2);
    e.step(1.0 / 60);
    EXPECT_TRUE(backend->pending().empty());
    EXPECT_EQ(backend->lastShownThrough(), "toast");
    EXPECT_NE(e.find("ReminderToast/Box/Text"), nullptr);
    Engine next;
    EXPECT_TRUE(device::DesktopNotifications::install(next, {file, false})->pending().empty());
}

TEST_F(Reminders, AnUnwritableFileIsSaidOnceAndTheHandlerSeesNothing) {
    Engine e;
    auto logged = std::make_shared<CaptureSink>();
    e.log().addSink(logged);
    device::DesktopNotifications::install(e, {dir / "missing" / "notifications.txt", false});
    start(e);
    start(e, "Again");
    EXPECT_EQ(logged->count("notifications: cannot keep reminders in \"" +
                            (dir / "missing" / "notifications.txt").string() +
                            "\"; they last for this run only"),
              1u);
}

TEST_F(Reminders, TextsWithTabsAndLineBreaksComeBackWhole) {
    const auto file = dir / "notifications.txt";
    {
        Engine e;
        auto b = device::DesktopNotifications::install(e, {file, false});
        device::Notification n;
        n.title = "a\tb\\c";
        n.text = "line one\nline two";
        b->sendNotification(n, "channel_id");
    }
    Engine e;
    auto b = device::DesktopNotifications::install(e, {file, false});
    ASSERT_EQ(b->pending().size(), 1u);
    EXPECT_EQ(b->pending()[0].title, "a\tb\\c");
    EXPECT_EQ(b->pending()[0].text, "line one\nline two");
}

// --- online services ---------------------------------------------------------------

struct Services : ::testing::Test {
    Engine e;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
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
    EXPECT_EQ(core->environment(), "");
    for (const auto& l : logged->lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(Services, TheOptionsCarryTheEnvironment) {
    auto scripted = std::make_shared<device::ScriptedServicesCore>();
    e.provide<device::ServicesCore>(scripted);
    auto& s = e.createObject("Services").addComponent<InitializeServices>();
    s.environment = "staging";
    e.step(1.0 / 60);
    ASSERT_EQ(scripted->requests.size(), 1u);
    EXPECT_EQ(scripted->requests[0].options.environmentName, "staging");
    scripted->requests[0].done(std::string("services are down"));
    e.step(1.0 / 60);
    for (const auto& l : logged->lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

}  // namespace
}  // namespace tq
