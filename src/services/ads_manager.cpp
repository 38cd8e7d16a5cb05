#include "services/ads_manager.h"

#include "platform/engine/engine.h"

namespace tq {

AdsManager* AdsManager::instance = nullptr;

void AdsManager::onCreate() {
    if (instance && instance != this) {
        // One coordinator per process: a scene's copy gives way to the first.
        engine().destroy(&gameObject());
        return;
    }
    instance = this;
    engine().dontDestroyOnLoad(gameObject());
}

void AdsManager::onDestroy() {
    if (instance == this) instance = nullptr;
}

void AdsManager::ShowSmallBanner() {
    log().info(smallBannerVisible_ ? "ads: small banner already showing"
                                   : "ads: small banner shown");
    smallBannerVisible_ = true;
}

void AdsManager::HideSmallBanner() {
    log().info(smallBannerVisible_ ? "ads: small banner hidden"
                                   : "ads: small banner already hidden");
    smallBannerVisible_ = false;
}

void AdsManager::ShowLargeBanner() {
    log().info(largeBannerVisible_ ? "ads: large banner already showing"
                                   : "ads: large banner shown");
    largeBannerVisible_ = true;
}

void AdsManager::HideLargeBanner() {
    log().info(largeBannerVisible_ ? "ads: large banner hidden"
                                   : "ads: large banner already hidden");
    largeBannerVisible_ = false;
}

void AdsManager::ShowInterstitialAd() {
    ++interstitialRequests_;
    log().info("ads: interstitial requested; none is ready, nothing shown");
}

}  // namespace tq
