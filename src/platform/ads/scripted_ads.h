#pragma once
// Test doubles of the three advert SDKs. Every request is written to a shared
// journal ("banner.create ca-app-pub-... 320x50 TopRight"), and nothing
// completes until the test says so, from whichever thread it likes, just as
// a phone SDK answers from its own threads.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ads/banner_network.h"
#include "platform/ads/consent.h"
#include "platform/ads/video_network.h"

namespace tq::ads {

class Journal {
  public:
    void add(std::string entry);
    std::vector<std::string> entries() const;
    // Entries that begin with `prefix`, in order.
    std::vector<std::string> starting(const std::string& prefix) const;
    std::size_t count(const std::string& entry) const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// ---- banner network ----------------------------------------------------------

class ScriptedBannerView : public BannerView {
  public:
    ScriptedBannerView(std::shared_ptr<Journal> j, std::string name, std::string unit, AdSize size,
                       AdPosition position);
    void loadAd(const AdRequest& request) override;
    void show() override;
    void hide() override;
    void destroy() override;

    const std::string name;  // "banner[0]": creation order
    const std::string adUnit;
    const AdSize size;
    const AdPosition position;
    bool visible = true;  // a new view shows until hidden, as the phone SDK's does
    bool loaded = false;
    bool destroyed = false;

  private:
    std::shared_ptr<Journal> journal_;
};

class ScriptedFullScreenAd : public InterstitialAd {
  public:
    ScriptedFullScreenAd(std::shared_ptr<Journal> j, std::string name, std::string response);
    bool canShowAd() const override;
    void show() override;
    void destroy() override;
    std::string responseInfo() const override { return response_; }
    void setEvents(FullScreenEvents events) override;

    // --- the test's side
    void setShowable(bool showable);
    int shows() const;
    bool destroyed() const;
    FullScreenEvents events() const;

    const std::string name;

  private:
    std::shared_ptr<Journal> journal_;
    std::string response_;
    mutable std::mutex mutex_;
    FullScreenEvents events_;
    bool showable_ = true;
    bool destroyed_ = false;
    int shows_ = 0;
};

// App-open adverts are the same double under the other interface.
class ScriptedAppOpenAd : public AppOpenAd {
  public:
    explicit ScriptedAppOpenAd(std::shared_ptr<ScriptedFullScreenAd> ad) : inner(std::move(ad)) {}
    bool canShowAd() const override { return inner->canShowAd(); }
    void show() override { inner->show(); }
    void destroy() override { inner->destroy(); }
    std::string responseInfo() const override { return inner->responseInfo(); }
    void setEvents(FullScreenEvents events) override { inner->setEvents(std::move(events)); }
    std::shared_ptr<ScriptedFullScreenAd> inner;
};

class ScriptedBannerNetwork : public BannerNetwork {
  public:
    explicit ScriptedBannerNetwork(std::shared_ptr<Journal> journal);

    void initialize(std::function<void()> onComplete) override;
    std::shared_ptr<BannerView> createBannerView(const std::string& adUnit, AdSize size,
                                                 AdPosition position) override;
    void loadInterstitial(const std::string& adUnit, const AdRequest& request,
                          InterstitialLoaded onLoaded) override;
    void loadAppOpen(const std::string& adUnit, ScreenOrientation orientation,
                     const AdRequest& request, AppOpenLoaded onLoaded) override;

    // --- the test's side. Each answers the oldest pending load and returns
    // the advert handed over (null for an error or an empty answer).
    std::size_t pendingInterstitials() const;
    std::shared_ptr<ScriptedFullScreenAd> answerInterstitial();
    void failInterstitial(std::optional<AdError> error);  // nullopt: neither advert nor error
    std::size_t pendingAppOpens() const;
    std::shared_ptr<ScriptedFullScreenAd> answerAppOpen();
    void failAppOpen(std::optional<AdError> error);  // nullopt: neither advert nor error
    std::vector<std::shared_ptr<ScriptedBannerView>> views() const;
    std::string lastAppOpenUnit() const;

  private:
    std::shared_ptr<Journal> journal_;
    mutable std::mutex mutex_;
    std::deque<InterstitialLoaded> interstitials_;
    std::deque<AppOpenLoaded> appOpens_;
    std::vector<std::shared_ptr<ScriptedBannerView>> views_;
    std::string lastAppOpenUnit_;
    int ads_ = 0;
};

// ---- consent -------------------------------------------------------------------

class ScriptedConsentForm : public ConsentForm {
  public:
    ScriptedConsentForm(std::shared_ptr<Journal> j, class ScriptedConsent& owner)
        : journal_(std::move(j)), owner_(owner) {}
    void show(FormDone onClosed) override;

  private:
    std::shared_ptr<Journal> journal_;
    ScriptedConsent& owner_;
};

class ScriptedConsent : public ConsentSdk {
  public:
    explicit ScriptedConsent(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

    void requestConsentInfoUpdate(const ConsentRequestParameters& params,
                                  FormDone onUpdated) override;
    void loadAndShowConsentFormIfRequired(FormDone onDone) override;
    void loadConsentForm(FormLoaded onLoaded) override;
    bool isConsentFormAvailable() const override;
    ConsentStatus consentStatus() const override;
    void reset() override;

    // --- the test's side
    void setStatus(ConsentStatus s);
    void setFormAvailable(bool available);
    // Answers the oldest pending step of that kind; false when none waits.
    bool finishUpdate(std::optional<FormError> error = std::nullopt);
    bool finishLoadAndShow(std::optional<FormError> error = std::nullopt);
    bool finishFormLoad(std::optional<FormError> error = std::nullopt);
    // The user closes the shown form; the status becomes `after`.
    bool closeForm(ConsentStatus after, std::optional<FormError> error = std::nullopt);

  private:
    friend class ScriptedConsentForm;
    std::shared_ptr<Journal> journal_;
    mutable std::mutex mutex_;
    std::deque<FormDone> updates_, loadAndShows_, formShows_;
    std::deque<FormLoaded> formLoads_;
    ConsentStatus status_ = ConsentStatus::Unknown;
    bool formAvailable_ = true;
};

// ---- video network ---------------------------------------------------------------

class ScriptedVideoNetwork : public VideoNetwork {
  public:
    explicit ScriptedVideoNetwork(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

    bool isInitialized() const override;
    void initialize(const std::string& gameId, bool testMode,
                    std::shared_ptr<VideoInitializationListener> listener) override;
    void load(const std::string& placement, std::shared_ptr<VideoLoadListener> listener) override;
    void show(const std::string& placement, std::shared_ptr<VideoShowListener> listener) override;

    // --- the test's side: answer through the listener given last.
    void setInitialized(bool initialized);
    void finishInitialization();
    void reportLoaded(const std::string& placement);
    void reportShowComplete(const std::string& placement, ShowCompletionState state);
    void reportShowFailure(const std::string& placement);

  private:
    std::shared_ptr<Journal> journal_;
    mutable std::mutex mutex_;
    bool initialized_ = false;
    std::shared_ptr<VideoInitializationListener> init_;
    std::shared_ptr<VideoLoadListener> load_;
    std::shared_ptr<VideoShowListener> show_;
};

}  // namespace tq::ads
