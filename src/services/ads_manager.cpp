/*
 * Coordinates consent, banners, interstitials and videos for the whole run. The first copy created
 * claims the static instance, builds the relay and starts every network; screens then call the
 * show and hide methods on it. Answers from the SDKs come back through callbacks or the relay,
 * which queue them for the main thread, where the handlers update the handles and ready flags that
 * the show methods test. Showing an interstitial at once requests its replacement, and a finished
 * rewarded video pays coins and requests the next one.
 */
#include "services/ads_manager.h"

#include "platform/ads/handoff.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "progress/coins.h"

namespace tq {

// Set in the first copy's onCreate and cleared only by that same copy's onDestroy.
AdsManager* AdsManager::instance = nullptr;


// The coordinator's three listener roles toward the video network. The
// network may keep it past the coordinator's end, so it holds a handle, and
// every call is handed to the main thread.
class AdsManager::VideoRelay : public ads::VideoInitializationListener,
                               public ads::VideoLoadListener,
                               public ads::VideoShowListener {
  public:
    // The queue is held by plain reference and so must outlive the relay, while the owner is held
    // by a handle that can turn out empty when the queued call runs.
    VideoRelay(MainThreadQueue& queue, AdsManager& owner) : queue_(queue), owner_(&owner) {}

    void onInitializationComplete() override {
        ads::handOff(queue_, owner_, [](AdsManager& m) { m.OnVideoInitialized(); });
    }
    void onInitializationFailed(ads::VideoInitError e, const std::string& msg) override {
        ads::handOff(queue_, owner_, [e, msg](AdsManager& m) { m.OnVideoInitFailed(e, msg); });
    }
    // Here and in the other listener calls the arguments are captured by value, because the
    // caller's references may be gone by the time the main thread runs the lambda.
    void onAdLoaded(const std::string& p) override {
        ads::handOff(queue_, owner_, [p](AdsManager& m) { m.OnVideoLoaded(p); });
    }
    void onFailedToLoad(const std::string& p, ads::VideoLoadError e,
                        const std::string& msg) override {
        ads::handOff(queue_, owner_,
                     [p, e, msg](AdsManager& m) { m.OnVideoFailedToLoad(p, e, msg); });
    }
    void onShowFailure(const std::string& p, ads::VideoShowError e,
                       const std::string& msg) override {
        ads::handOff(queue_, owner_,
                     [p, e, msg](AdsManager& m) { m.OnVideoShowFailure(p, e, msg); });
    }
    void onShowStart(const std::string& p) override {
        ads::handOff(queue_, owner_, [p](AdsManager& m) { m.OnVideoShowStart(p); });
    }
    void onShowClick(const std::string& p) override {
        ads::handOff(queue_, owner_, [p](AdsManager& m) { m.OnVideoShowClick(p); });
    }
    void onShowComplete(const std::string& p, ads::ShowCompletionState s) override {
        ads::handOff(queue_, owner_, [p, s](AdsManager& m) { m.OnVideoShowComplete(p, s); });
    }

  private:
    MainThreadQueue& queue_;
    Ref<AdsManager> owner_;
};

// --- start-up -------------------------------------------------------------------------

void AdsManager::onCreate() {
    // 1. One coordinator per run: a later copy removes itself and starts nothing.
    if (instance && instance != this) {
        // Returning here leaves the duplicate without a relay, banners or requests, and its
        // onDestroy does nothing because instance points elsewhere.
        engine().destroy(&gameObject());
        return;
    }
    instance = this;
    engine().dontDestroyOnLoad(gameObject());
    // Made before any video call, since initialize, load and show all pass relay_ to the network.
    relay_ = std::make_shared<VideoRelay>(engine().mainThread(), *this);

    // 2. Consent check; the SDKs start at once without waiting for it.
    if (ads::ConsentSdk* c = consent()) {
        ads::ConsentRequestParameters params;
        params.tagForUnderAgeOfConsent = false;
        Ref<AdsManager> self(this);
        MainThreadQueue& q = engine().mainThread();
        // This callback may run off the main thread, so it touches no member itself. It carries
        // only the queue and a handle, and the inner lambda receives the live coordinator. The
        // other SDK callbacks below follow the same pattern.
        c->requestConsentInfoUpdate(params, [&q, self](std::optional<ads::FormError> error) {
            ads::handOff(q, self, [error](AdsManager& m) { m.OnConsentInfoUpdated(error); });
        });
    }
    // 3. Banner network.
    if (ads::BannerNetwork* b = banners()) b->initialize([] {});
    // 4. Both banners, hidden.
    CreateLargeBannerView();
    CreateSmallBannerView();
    // 5. The first interstitial.
    LoadInterstitialAd();
    // 6. Video network.
    if (ads::VideoNetwork* v = videos(); v && !v->isInitialized()) Initialize();
}

void AdsManager::onDestroy() {
    // Keeps a discarded duplicate from clearing the live instance.
    if (instance != this) return;
    instance = nullptr;
    // The handles go with their owner.
    for (auto* view : {&largeBannerView, &smallBannerView})
        if (*view) (*view)->destroy();
    // destroy() comes before reset() because resetting a shared pointer only gives up this owner's
    // share; another holder could keep the object alive.
    if (interstitial) interstitial->destroy();
    largeBannerView.reset();
    smallBannerView.reset();
    interstitial.reset();
}

// The three service getters look the service up on each call and may return null, so callers must
// test the result. A missing service is logged once and its features do nothing.
ads::BannerNetwork* AdsManager::banners() const {
    auto* s = engine().service<ads::BannerNetwork>();
    if (!s) log().errorOnce("ads.nobanners", "no banner advert network is installed; banners and interstitials are off");
    return s;
}
ads::ConsentSdk* AdsManager::consent() const {
    auto* s = engine().service<ads::ConsentSdk>();
    if (!s) log().errorOnce("ads.noconsent", "no consent SDK is installed; the consent check is off");
    return s;
}
ads::VideoNetwork* AdsManager::videos() const {
    auto* s = engine().service<ads::VideoNetwork>();
    if (!s) log().errorOnce("ads.novideo", "no video advert network is installed; videos are off");
    return s;
}

void AdsManager::Initialize() {
    if (ads::VideoNetwork* v = videos()) v->initialize(videoGameId, isTestMode, relay_);
}

// --- consent flow -------------------------------------------------------------------

void AdsManager::OnConsentInfoUpdated(std::optional<ads::FormError> error) {
    // An error ends the consent flow here; the advert networks were started without waiting for
    // this answer.
    if (error) {
        log().error(error->toString());
        return;
    }
    ads::ConsentSdk* c = consent();
    if (!c) return;
    Ref<AdsManager> self(this);
    MainThreadQueue& q = engine().mainThread();
    // Two stages: the SDK first shows a form if it requires one, and only after that succeeds,
    // with a form available, does the coordinator load one of its own.
    c->loadAndShowConsentFormIfRequired([&q, self](std::optional<ads::FormError> e) {
        ads::handOff(q, self, [e](AdsManager& m) {
            if (e) {
                m.log().error(e->toString());
                return;
            }
            ads::ConsentSdk* sdk = m.consent();
            if (sdk && sdk->isConsentFormAvailable()) m.LoadConsentForm();
        });
    });
}

// One turn of the consent loop: this loads a form, OnLoadConsentForm shows it if needed, and
// OnShowForm calls back here once it is dismissed without an error.
void AdsManager::LoadConsentForm() {
    ads::ConsentSdk* c = consent();
    if (!c) return;
    Ref<AdsManager> self(this);
    MainThreadQueue& q = engine().mainThread();
    c->loadConsentForm([&q, self](std::shared_ptr<ads::ConsentForm> form,
                                  std::optional<ads::FormError> error) {
        ads::handOff(q, self, [form, error](AdsManager& m) { m.OnLoadConsentForm(form, error); });
    });
}

void AdsManager::OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> form,
                                   std::optional<ads::FormError> error) {
    if (error) {
        log().error(error->toString());
        return;
    }
    // Stored in the member so that the form stays alive while it is on screen.
    _consentForm = std::move(form);
    ads::ConsentSdk* c = consent();
    // This is the normal way out of the loop: once the status is no longer Required, the fresh
    // form is kept but not shown, and nothing loads another.
    if (!c || c->consentStatus() != ads::ConsentStatus::Required || !_consentForm) return;
    Ref<AdsManager> self(this);
    MainThreadQueue& q = engine().mainThread();
    _consentForm->show([&q, self](std::optional<ads::FormError> e) {
        ads::handOff(q, self, [e](AdsManager& m) { m.OnShowForm(e); });
    });
}

void AdsManager::OnShowForm(std::optional<ads::FormError> error) {
    if (error) {
        log().error(error->toString());
        return;
    }
    // Shown again for as long as consent is still required.
    LoadConsentForm();
}

void AdsManager::ResetConsent() {
    // Resets the SDK's state only; the consent check itself is requested in onCreate, not here.
    if (ads::ConsentSdk* c = consent()) c->reset();
}

// --- banners ----------------------------------------------------------------------

std::shared_ptr<ads::BannerView> AdsManager::createBanner(std::shared_ptr<ads::BannerView>& field,
                                                          const std::string& id, ads::AdSize size,
                                                          ads::AdPosition position) {
    // Calling a Create method again replaces the banner, as the old view is destroyed before a new
    // one is made. If the network is missing, the field is left null.
    if (field) {
        field->destroy();
        field.reset();
    }
    ads::BannerNetwork* b = banners();
    if (!b) return nullptr;
    // In test mode the caller's id is ignored, so both banners use the same test unit.
    const std::string unit = isTestMode ? ads::test_units::kBanner : id;
    field = b->createBannerView(unit, size, position);
    log().info("Loading banner ad.");
    if (field) {
        // The load starts while the view is being hidden, so a later Show call only has to reveal
        // the banner.
        field->loadAd(ads::AdRequest{});
        field->hide();
    }
    return field;
}

void AdsManager::CreateLargeBannerView() {
    createBanner(largeBannerView, largeBannerId, ads::AdSize::mediumRectangle(),
                 ads::AdPosition::BottomRight);
    // Matches the hidden state createBanner leaves, even if the banner was showing before it was
    // recreated.
    largeBannerVisible_ = false;
}

void AdsManager::CreateSmallBannerView() {
    createBanner(smallBannerView, smallBannerId, ads::AdSize::banner(), ads::AdPosition::TopRight);
    smallBannerVisible_ = false;
}

void AdsManager::ShowSmallBanner() {
    if (smallBannerView) smallBannerView->show();
    // Set even when there is no view: the flag records what a screen asked for, not what is on
    // display. The other three show and hide methods do the same.
    smallBannerVisible_ = true;
}
void AdsManager::HideSmallBanner() {
    if (smallBannerView) smallBannerView->hide();
    smallBannerVisible_ = false;
}
void AdsManager::ShowLargeBanner() {
    if (largeBannerView) largeBannerView->show();
    largeBannerVisible_ = true;
}
void AdsManager::HideLargeBanner() {
    if (largeBannerView) largeBannerView->hide();
    largeBannerVisible_ = false;
}

// --- interstitials ------------------------------------------------------------------

void AdsManager::LoadInterstitialAd() {
    // 1. Release the held advert (a card it put up stays until closed).
    if (interstitial) {
        interstitial->destroy();
        interstitial.reset();
    }
    ads::BannerNetwork* b = banners();
    if (!b) return;
    // 2. and 3.
    const std::string unit = isTestMode ? ads::test_units::kInterstitial : interstitialId;
    Ref<AdsManager> self(this);
    MainThreadQueue& q = engine().mainThread();
    // The answer arrives later, and until then interstitial is null, so show requests made in the
    // meantime find nothing ready.
    b->loadInterstitial(unit, ads::AdRequest{},
                        [&q, self](std::shared_ptr<ads::InterstitialAd> ad,
                                   std::optional<ads::AdError> error) {
                            ads::handOff(q, self, [ad, error](AdsManager& m) {
                                // 4. No advert or an error: no retry.
                                if (!ad || error) {
                                    m.log().error(
                                        "interstitial ad failed to load an ad with error : " +
                                        (error ? error->toString() : std::string()));
                                    // An advert delivered together with an error is destroyed, not
                                    // kept.
                                    if (ad) ad->destroy();
                                    return;
                                }
                                // 5.
                                m.log().info("Interstitial ad loaded with response : " +
                                             ad->responseInfo());
                                // A successful interstitial load also triggers a video load, which
                                // prepares the fallback used by ShowAnyInterstitial.
                                m.interstitial = ad;
                                if (ads::VideoNetwork* v = m.videos())
                                    v->load(m.videoPlacement, m.relay_);
                            });
                        });
}

void AdsManager::showLoadedInterstitial() {
    log().info("Showing interstitial ad.");
    interstitial->show();
    // Must follow show(), because the load begins by destroying the held handle and clearing the
    // field.
    LoadInterstitialAd();
}

void AdsManager::ShowInterstitialAd() {
    // Counted before the readiness test, so requests that end up showing nothing are included.
    // ShowAnyInterstitial does not count its requests.
    ++interstitialRequests_;
    if (interstitial && interstitial->canShowAd()) {
        showLoadedInterstitial();
        return;
    }
    // No video is tried here, unlike in ShowAnyInterstitial; the caller simply carries on without
    // an advert.
    log().error("Interstitial ad is not ready yet.");
}

// Prefers the interstitial and turns to the video network only when none can be shown.
void AdsManager::ShowAnyInterstitial() {
    if (interstitial && interstitial->canShowAd()) {
        showLoadedInterstitial();
        return;
    }
    ads::VideoNetwork* v = videos();
    if (!v) return;
    if (isVideoReady) v->show(videoPlacement, relay_);
    // Requested whether or not a video was just shown, so a call that finds none ready still
    // prepares one for later.
    v->load(videoPlacement, relay_);
}

// --- videos -------------------------------------------------------------------------

void AdsManager::ShowVideoInterstitial() {
    // When no video is ready this neither shows nor loads one, unlike ShowAnyInterstitial.
    if (!isVideoReady) return;
    if (ads::VideoNetwork* v = videos()) {
        v->show(videoPlacement, relay_);
        v->load(videoPlacement, relay_);
    }
}

void AdsManager::ShowRewardedVideo() {
    if (!isRewardedReady) return;
    // Nothing is paid here: the coins and the next rewarded load both come from
    // OnVideoShowComplete.
    if (ads::VideoNetwork* v = videos()) v->show(rewardedPlacement, relay_);
}

void AdsManager::OnVideoLoaded(const std::string& placement) {
    // Rewarded first: with both names equal only the rewarded flag is set.
    if (placement == rewardedPlacement)
        isRewardedReady = true;
    else if (placement == videoPlacement)
        isVideoReady = true;
}

void AdsManager::OnVideoShowComplete(const std::string& placement,
                                     ads::ShowCompletionState state) {
    // Only the rewarded placement, watched to its end, gets past this line. A skipped rewarded
    // video or a finished plain video pays nothing.
    if (placement != rewardedPlacement || state != ads::ShowCompletionState::Completed) return;
    GiveReward();
    if (ads::VideoNetwork* v = videos()) v->load(rewardedPlacement, relay_);
}

// The name must match exactly, including case: "Coins" pays 100, while "coins" reaches the error
// branch and pays nothing.
void AdsManager::GiveReward() {
    if (rewarded_string == "Coins") {
        GrantCoins(100);
    } else if (rewarded_string == "BigCoins") {
        GrantCoins(500);
    } else {
        log().error("no reward is named \"" + rewarded_string +
                    "\"; a watched video pays nothing (set rewarded_string to \"Coins\" or "
                    "\"BigCoins\")");
        return;
    }
    ShowCoins();
}

void AdsManager::GrantCoins(std::int32_t coins) {
    // Main thread only: reached through a handed-over completion.
    progress::addCoins(store(), coins);
}

}  // namespace tq
