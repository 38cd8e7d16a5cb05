#pragma once
// Local notifications on the desktop. Pending reminders are kept in the
// progress store (the engine's), so reminders scheduled by earlier runs stay
// pending and the player has one file of ours to keep safe; channels are
// registered afresh by every run and live in memory. The text file that
// earlier versions kept them in (`notifications.txt`) is carried over once
// and then left alone. While the game runs, a reminder that falls due (on the
// engine's local clock) is shown through the desktop's notification service
// (libnotify) when one answers on the session bus, else as a toast at the top
// of the game's screen, and leaves the store. A store that cannot be written
// says so itself; a notification service that fails is said once in the log;
// nothing is reported to the caller.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/notifications.h"
#include "platform/engine/ref.h"
#include "platform/engine/system.h"

namespace tq {
class Component;
class GameObject;
}  // namespace tq

namespace tq::device {

class DesktopNotifications : public LocalNotifications, public System {
  public:
    struct Options {
        std::filesystem::path oldFile;  // reminders of earlier versions; empty: none
        bool useDesktopService = true;  // false: toasts only (headless runs)
        double toastSeconds = 6.0;      // real seconds a toast stays
    };
    // Provides the backend as the engine's LocalNotifications.
    static std::shared_ptr<DesktopNotifications> install(Engine& engine, Options options);

    DesktopNotifications(Engine& engine, Options options);
    ~DesktopNotifications() override;

    void registerChannel(const NotificationChannel& channel) override;
    int sendNotification(const Notification& n, const std::string& channelId) override;

    struct Pending {
        int id = 0;
        std::chrono::system_clock::time_point fireTime;
        std::string channel, title, text;
    };
    const std::vector<Pending>& pending() const { return pending_; }
    const std::vector<NotificationChannel>& channels() const { return channels_; }
    // How the last due reminder was shown: "desktop" or "toast"; empty before.
    const std::string& lastShownThrough() const { return lastShown_; }

    void simulate(Engine&) override;

    // The key that says the old file was carried over.
    static constexpr const char* kCarriedOverKey = "RemindersCarriedOver";

  private:
    void load();
    void carryOverOldFile();
    void save();
    int nextFreeId() const;
    void show(const Pending& p);
    bool showOnDesktop(const Pending& p);
    void showToast(const Pending& p);

    Engine& engine_;
    Options options_;
    std::vector<NotificationChannel> channels_;
    std::vector<Pending> pending_;
    std::string lastShown_;
    bool desktopReady_ = false;
    bool desktopTried_ = false;
    Ref<GameObject> toast_;
    double toastLeft_ = 0.0;
};

}  // namespace tq::device
