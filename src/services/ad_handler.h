#pragma once
// Cross-promotion: the game's own banners for three other apps, one drawn
// every 4 seconds of game time and shown while the device is online and the
// drawn app is not installed; a pressed banner opens its app's store page.

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace tq {

class AdHandler : public Component {
  public:
    Ref<GameObject> slotC;
    Ref<GameObject> slotB;
    Ref<GameObject> slotA;
    // The slot drawn last: 1 = C, 2 = B, 3 = A.
    std::int32_t adRandom = 0;

    // Settings: each promoted app's package name and store page (which
    // carries `referrer` "utm_source=Timberline" after the app's id).
    std::string packageA, packageB, packageC;
    std::string storePageA, storePageB, storePageC;

    static constexpr double kDrawSeconds = 4.0;  // game seconds between draws

    void PromoA() { openStorePage(storePageA); }
    void PromoB() { openStorePage(storePageB); }
    void PromoC() { openStorePage(storePageC); }
    // True when an app with this package name is installed and launchable;
    // a failing lookup counts as not installed.
    bool CheckAppInstallation(const std::string& bundleId);

    // The store page of `packageName` with the game's referrer.
    static std::string storePageFor(const std::string& packageName);

    AdHandler();

  protected:
    void onStart() override { startSequence(BannerTimer()); }

  private:
    Sequence BannerTimer();
    void AdCheckOnTime();
    void openStorePage(const std::string& url);
};

}  // namespace tq
