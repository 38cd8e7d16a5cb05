/*
 * Every start registers the channel, and the first start that finds the notification service also
 * sends one reminder through ShowNotification. The flag is static, so all instances share it. A
 * start without the service leaves it false, and a later start can still schedule.
 */
#include "services/notification_handler.h"

#include "platform/device/notifications.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"

namespace tq {

bool NotificationHandler::addedReminder = false;

void NotificationHandler::onStart() {
    auto* notes = engine().service<device::LocalNotifications>();
    if (!notes) return;
    // 1. The channel, every time.
    device::NotificationChannel channel;
    channel.id = kChannelId;
    channel.name = "Default Channel";
    channel.description = "Generic notifications";
    channel.importance = 3;
    channel.lockScreenVisibility = 0;
    // Comes before the reminder, which names this channel by its id.
    notes->registerChannel(channel);
    // 2. One reminder a run.
    if (addedReminder) return;
    // 3. to 5.
    const auto deliveryTime = clock().now() + std::chrono::hours(24);
    ShowNotification("Timberline Quarry", "Come back and enjoy the Hunt!", deliveryTime);
    addedReminder = true;
}

void NotificationHandler::ShowNotification(const std::string& title, const std::string& body,
                                           std::chrono::system_clock::time_point deliveryTime) {
    // Looked up again because this method is public and may be called without onStart having found
    // the service; without it the call does nothing.
    auto* notes = engine().service<device::LocalNotifications>();
    if (!notes) return;
    device::Notification n;
    n.title = title;
    n.text = body;
    n.fireTime = deliveryTime;
    notes->sendNotification(n, kChannelId);  // the identifier is not used
}

}  // namespace tq
