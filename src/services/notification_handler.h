#pragma once
// Registers the game's notification channel whenever it starts, and
// schedules one reminder a day ahead at the first start in a run of the app.

#include <chrono>
#include <string>

#include "platform/engine/component.h"

namespace tq {

class NotificationHandler : public Component {
  public:
    // True once this run has scheduled its reminder; false when the app starts.
    static bool addedReminder;

    static constexpr const char* kChannelId = "channel_id";

    // A notification with this title, text and delivery time, every other
    // property at its zero value, for the channel "channel_id".
    void ShowNotification(const std::string& title, const std::string& body,
                          std::chrono::system_clock::time_point deliveryTime);

  protected:
    void onStart() override;
};

}  // namespace tq
