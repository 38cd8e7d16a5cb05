#pragma once
// Requests one app-open advert when its scene object starts and shows it as
// soon as it loads; it works alone, not through the coordinator. A loaded
// advert may be shown for 4 hours of the device clock after its load.
//
// Threads: the load completion and the advert's events are handed to the
// main thread before they read or write a field; one that finds the
// component gone is dropped.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/banner_network.h"
#include "platform/engine/component.h"

namespace tq {

class appopenHere : public Component {
  public:
    static constexpr std::chrono::hours APPOPEN_TIMEOUT{4};
    std::chrono::system_clock::time_point appOpenExpireTime{};
    std::string adUnitId;
    bool isTestMode = false;

    // The one targeting keyword of every request.
    static constexpr const char* kKeyword = "hunting-game";

    // Holds an advert the network can show, and the device clock is strictly
    // before the expiry.
    bool IsAppOpenAdAvailable() const;
    void RequestAndLoadAppOpenAd();
    void ShowAppOpenAd();
    void DestroyAppOpenAd();

    enum class AppState { Background, Foreground };
    // Not subscribed to the platform's app-state changes: the advert shows
    // only right after its load.
    void OnAppStateChanged(AppState state);

    bool holdsAd() const { return appOpenAd != nullptr; }

  protected:
    void onStart() override { RequestAndLoadAppOpenAd(); }
    void onDestroy() override { DestroyAppOpenAd(); }

  private:
    ads::AdRequest CreateAdRequest() const;
    void PrintStatus(const std::string& message) const;
    void OnLoaded(std::shared_ptr<ads::AppOpenAd> ad, std::optional<ads::AdError> error);
    void SubscribeEvents(ads::AppOpenAd& ad);

    std::shared_ptr<ads::AppOpenAd> appOpenAd;
};

}  // namespace tq
