#pragma once
// The one advert coordinator, kept across every scene load; screens reach it
// through `AdsManager::instance`. It starts the consent check and both advert
// SDKs, keeps two hidden banners and one interstitial ready, and serves the
// screens' requests; no request fails toward its caller.
//
// Threads: every SDK completion and listener call is handed to the main
// thread (ads::handOff) before it reads or writes a field, logs on the
// coordinator's behalf or touches the store; one that finds the coordinator
// gone is dropped.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/banner_network.h"
#include "platform/ads/consent.h"
#include "platform/ads/video_network.h"
#include "platform/engine/component.h"

namespace tq {

class AdsManager : public Component {
  public:
    // The live coordinator; null before the first one is created.
    static AdsManager* instance;

    // --- scene settings
    std::string largeBannerId;
    std::string smallBannerId;
    std::string interstitialId;
    std::string videoGameId;
    std::string videoPlacement;
    std::string rewardedPlacement;
    // --- handles
    std::shared_ptr<ads::BannerView> largeBannerView;
    std::shared_ptr<ads::BannerView> smallBannerView;
    std::shared_ptr<ads::InterstitialAd> interstitial;
    // Published test units for every banner-network request, and the video
    // network in test mode.
    bool isTestMode = false;
    // Names what GiveReward pays: "Coins" 100 coins, "BigCoins" 500; any
    // other text pays nothing and says so in the log.
    std::string rewarded_string;

    // --- the screens' requests
    void ShowSmallBanner();
    void HideSmallBanner();
    void ShowLargeBanner();
    void HideLargeBanner();
    void ShowInterstitialAd();
    // --- bindable by scene controls
    void ShowAnyInterstitial();
    void ShowVideoInterstitial();
    void ShowRewardedVideo();
    void ResetConsent();

    void Initialize();
    void CreateLargeBannerView();
    void CreateSmallBannerView();
    void LoadInterstitialAd();
    void GiveReward();

    // Consent flow steps (main thread; the SDK's answers are handed over first).
    void OnConsentInfoUpdated(std::optional<ads::FormError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> form,
                           std::optional<ads::FormError> error);
    void OnShowForm(std::optional<ads::FormError> error);

    // Video network listener calls, on the main thread.
    void OnVideoInitialized() {}
    void OnVideoInitFailed(ads::VideoInitError, const std::string&) {}
    void OnVideoLoaded(const std::string& placement);
    void OnVideoFailedToLoad(const std::string&, ads::VideoLoadError, const std::string&) {}
    void OnVideoShowFailure(const std::string&, ads::VideoShowError, const std::string&) {}
    void OnVideoShowStart(const std::string&) {}
    void OnVideoShowClick(const std::string&) {}
    void OnVideoShowComplete(const std::string& placement, ads::ShowCompletionState state);

    // --- diagnostics: what the screens last asked of the banners, and how
    // many interstitials they asked for.
    bool smallBannerVisible() const { return smallBannerVisible_; }
    bool largeBannerVisible() const { return largeBannerVisible_; }
    std::uint32_t interstitialRequests() const { return interstitialRequests_; }
    bool rewardedReady() const { return isRewardedReady; }
    bool videoReady() const { return isVideoReady; }
    const std::shared_ptr<ads::ConsentForm>& consentForm() const { return _consentForm; }

  protected:
    void onCreate() override;
    void onDestroy() override;

  private:
    class VideoRelay;

    void GrantCoins(std::int32_t coins);
    void ShowCoins() {}
    void showLoadedInterstitial();
    std::shared_ptr<ads::BannerView> createBanner(std::shared_ptr<ads::BannerView>& field,
                                                  const std::string& id, ads::AdSize size,
                                                  ads::AdPosition position);
    ads::BannerNetwork* banners() const;
    ads::ConsentSdk* consent() const;
    ads::VideoNetwork* videos() const;

    bool isRewardedReady = false;
    bool isVideoReady = true;
    std::shared_ptr<ads::ConsentForm> _consentForm;
    std::shared_ptr<VideoRelay> relay_;

    bool smallBannerVisible_ = false;
    bool largeBannerVisible_ = false;
    std::uint32_t interstitialRequests_ = 0;
};

}  // namespace tq
