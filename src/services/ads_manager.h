#pragma once
// The one advert coordinator, kept across every scene load; screens reach it
// through `AdsManager::instance`. No request takes an argument, returns a
// result or fails toward its caller. Until the advert networks are wired in,
// it records what is visible and logs each request.

#include <cstdint>

#include "platform/engine/component.h"

namespace tq {

class AdsManager : public Component {
  public:
    // The live coordinator; null before the first one is created.
    static AdsManager* instance;

    void ShowSmallBanner();
    void HideSmallBanner();
    void ShowLargeBanner();
    void HideLargeBanner();
    // Shows a full-screen interstitial if one is ready; none is yet.
    void ShowInterstitialAd();

    bool smallBannerVisible() const { return smallBannerVisible_; }
    bool largeBannerVisible() const { return largeBannerVisible_; }
    std::uint32_t interstitialRequests() const { return interstitialRequests_; }

  protected:
    void onCreate() override;
    void onDestroy() override;

  private:
    bool smallBannerVisible_ = false;
    bool largeBannerVisible_ = false;
    std::uint32_t interstitialRequests_ = 0;
};

}  // namespace tq
