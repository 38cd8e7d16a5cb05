#pragma once
// Local notifications: channels and scheduled notifications, as the phone's
// notification service takes them. Fire-and-forget: a backend that cannot
// deliver says so once in the log, and callers observe nothing.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tq::device {

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 3;  // none 0, low 2, default 3, high 4
    std::string group;   // empty: none
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    std::vector<std::int64_t> vibrationPattern;  // empty: none
    int lockScreenVisibility = 0;                // secret -1, private 0, public 1
};

// Every property beyond title, text and delivery time at its zero value
// unless set.
struct Notification {
    std::string title;
    std::string text;
    std::chrono::system_clock::time_point fireTime{};
    std::string smallIcon, largeIcon;
    int style = 0;  // 0: none
    int number = 0;
    bool shouldAutoCancel = false;
    bool usesStopwatch = false;
    std::string group;
    bool groupSummary = false;
    std::string sortKey;
    std::string intentData;
    bool showTimestamp = false;
    std::optional<std::uint32_t> colour;
    std::chrono::seconds repeatInterval{0};  // 0: no repeat
    bool showInForeground = false;
    std::string bigPicture;

    bool operator==(const Notification&) const = default;
};

class LocalNotifications {
  public:
    virtual ~LocalNotifications() = default;
    virtual void registerChannel(const NotificationChannel& channel) = 0;
    // Schedules `n` on the channel; returns the platform's identifier (0
    // when it could not be scheduled).
    virtual int sendNotification(const Notification& n, const std::string& channelId) = 0;
};

// Test double: keeps what it is given.
class RecordingNotifications : public LocalNotifications {
  public:
    void registerChannel(const NotificationChannel& channel) override { channels.push_back(channel); }
    int sendNotification(const Notification& n, const std::string& channelId) override {
        sent.push_back({n, channelId});
        return static_cast<int>(sent.size());
    }
    struct Sent {
        Notification notification;
        std::string channel;
    };
    std::vector<NotificationChannel> channels;
    std::vector<Sent> sent;
};

}  // namespace tq::device
