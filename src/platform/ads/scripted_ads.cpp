/*
 * Records advert, consent and video requests as journal lines and holds their callbacks until a
 * test answers them. A request parks its callback or listener under the object's mutex; the
 * answering method takes it under the same mutex, releases the lock and then calls it on the
 * answering thread. Interstitial, app-open and consent callbacks wait in first-in, first-out
 * queues and are used up by one answer, while the video network keeps just the latest listener of
 * each kind. Banner initialization differs: it completes inside the request itself. The journal
 * has its own lock and takes no other while holding it, so entries can be added with or without
 * another lock held.
 */
#include "platform/ads/scripted_ads.h"

#include <algorithm>

namespace tq::ads {

namespace {
const char* positionName(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return "Top";
        case AdPosition::Bottom: return "Bottom";
        case AdPosition::TopLeft: return "TopLeft";
        case AdPosition::TopRight: return "TopRight";
        case AdPosition::BottomLeft: return "BottomLeft";
        case AdPosition::BottomRight: return "BottomRight";
        case AdPosition::Center: return "Center";
    }
    // Reached when the value matches no case above, so the caller still gets a printable string.
    return "?";
}
const char* orientationName(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait: return "Portrait";
        case ScreenOrientation::LandscapeLeft: return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight: return "LandscapeRight";
    }
    return "?";
}
template <class T>
T popFront(std::deque<T>& q) {
    // Moved out before the pop, which destroys the element that front() refers to. The queue must
    // not be empty, and its owner's mutex must be held by the caller.
    T v = std::move(q.front());
    q.pop_front();
    return v;
}
}  // namespace

// ---- journal ----------------------------------------------------------------------

void Journal::add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}
std::vector<std::string> Journal::entries() const {
    std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so the caller can walk it while other threads keep
    // adding.
    return entries_;
}
std::vector<std::string> Journal::starting(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start: "banner[0]" finds
    // "banner[0].show" but not an entry with that text further in. An empty prefix matches all
    // entries.
    for (const auto& e : entries_)
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}
std::size_t Journal::count(const std::string& entry) const {
    std::lock_guard lock(mutex_);
    // Compares whole entries, so counting "banner[0]" does not include "banner[0].show".
    return static_cast<std::size_t>(std::count(entries_.begin(), entries_.end(), entry));
}
void Journal::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

// ---- banner views and full-screen adverts ---------------------------------------------

ScriptedBannerView::ScriptedBannerView(std::shared_ptr<Journal> j, std::string n, std::string unit,
                                       AdSize s, AdPosition p)
    : name(std::move(n)), adUnit(std::move(unit)), size(s), position(p), journal_(std::move(j)) {}

// The request's contents are ignored. The view's flags have no lock of their own, so they must not
// be read on one thread while another changes them.
void ScriptedBannerView::loadAd(const AdRequest&) {
    loaded = true;
    journal_->add(name + ".load");
}
void ScriptedBannerView::show() {
    visible = true;
    journal_->add(name + ".show");
}
void ScriptedBannerView::hide() {
    visible = false;
    journal_->add(name + ".hide");
}
// Only marks the view; the network's list still holds it, so a test can look at its flags
// afterwards.
void ScriptedBannerView::destroy() {
    destroyed = true;
    visible = false;
    journal_->add(name + ".destroy");
}

ScriptedFullScreenAd::ScriptedFullScreenAd(std::shared_ptr<Journal> j, std::string n,
                                           std::string response)
    : name(std::move(n)), journal_(std::move(j)), response_(std::move(response)) {}

// Destruction wins over setShowable(true): a destroyed advert stays unshowable.
bool ScriptedFullScreenAd::canShowAd() const {
    std::lock_guard lock(mutex_);
    return showable_ && !destroyed_;
}
// Counts the call even when canShowAd() is false, so showing a spent advert twice gives shows() ==
// 2. No advert event is raised here; the test fetches the handlers through events() and calls them
// itself.
void ScriptedFullScreenAd::show() {
    {
        std::lock_guard lock(mutex_);
        ++shows_;
        showable_ = false;  // a shown advert cannot be shown again
    }
    journal_->add(name + ".show");
}
void ScriptedFullScreenAd::destroy() {
    {
        std::lock_guard lock(mutex_);
        destroyed_ = true;
    }
    journal_->add(name + ".destroy");
}
// Replaces the whole set of handlers given before.
void ScriptedFullScreenAd::setEvents(FullScreenEvents events) {
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
}
void ScriptedFullScreenAd::setShowable(bool showable) {
    std::lock_guard lock(mutex_);
    showable_ = showable;
}
int ScriptedFullScreenAd::shows() const {
    std::lock_guard lock(mutex_);
    return shows_;
}
bool ScriptedFullScreenAd::destroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
}
FullScreenEvents ScriptedFullScreenAd::events() const {
    std::lock_guard lock(mutex_);
    // Returned by value so that handlers run without this lock; one that asked canShowAd() under
    // it would lock the same mutex twice.
    return events_;
}

// ---- banner network -----------------------------------------------------------------

ScriptedBannerNetwork::ScriptedBannerNetwork(std::shared_ptr<Journal> journal)
    : journal_(std::move(journal)) {}

void ScriptedBannerNetwork::initialize(std::function<void()> onComplete) {
    journal_->add("banner.initialize");
    // Runs before initialize() returns, on the caller's thread, so the caller must be ready for
    // the answer before it asks.
    if (onComplete) onComplete();
}

std::shared_ptr<BannerView> ScriptedBannerNetwork::createBannerView(const std::string& adUnit,
                                                                    AdSize size,
                                                                    AdPosition position) {
    std::lock_guard lock(mutex_);
    // Views are never removed from the list, so the number in the name is also the index in
    // views(): the first is "banner[0]". The lock covers both the naming and the push, or two
    // threads could get the same number.
    auto name = "banner[" + std::to_string(views_.size()) + "]";
    journal_->add("banner.create " + adUnit + " " + std::to_string(size.width) + "x" +
                  std::to_string(size.height) + " " + positionName(position));
    views_.push_back(std::make_shared<ScriptedBannerView>(journal_, name, adUnit, size, position));
    return views_.back();
}

void ScriptedBannerNetwork::loadInterstitial(const std::string& adUnit, const AdRequest&,
                                             InterstitialLoaded onLoaded) {
    // Written before the callback is queued, so a load counted by pendingInterstitials() already
    // has its entry in the journal.
    journal_->add("interstitial.load " + adUnit);
    std::lock_guard lock(mutex_);
    interstitials_.push_back(std::move(onLoaded));
}

void ScriptedBannerNetwork::loadAppOpen(const std::string& adUnit, ScreenOrientation orientation,
                                        const AdRequest& request, AppOpenLoaded onLoaded) {
    std::string keywords;
    // Each keyword brings its own leading space: "a" and "b" end the entry with "Portrait a b",
    // and with no keywords it ends at the orientation.
    for (const auto& k : request.keywords) keywords += " " + k;
    journal_->add("appopen.load " + adUnit + " " + orientationName(orientation) + keywords);
    std::lock_guard lock(mutex_);
    lastAppOpenUnit_ = adUnit;
    appOpens_.push_back(std::move(onLoaded));
}

std::size_t ScriptedBannerNetwork::pendingInterstitials() const {
    std::lock_guard lock(mutex_);
    return interstitials_.size();
}

// Returns null when no load waits. The advert number comes from a counter shared with app-open
// adverts, so an interstitial answered first and an app-open second are "interstitial[0]" and
// "appopen[1]"; a failed load uses no number.
std::shared_ptr<ScriptedFullScreenAd> ScriptedBannerNetwork::answerInterstitial() {
    InterstitialLoaded cb;
    std::shared_ptr<ScriptedFullScreenAd> ad;
    {
        std::lock_guard lock(mutex_);
        if (interstitials_.empty()) return nullptr;
        cb = popFront(interstitials_);
        ad = std::make_shared<ScriptedFullScreenAd>(
            journal_, "interstitial[" + std::to_string(ads_++) + "]", "scripted response");
    }
    // Called after the lock is released because the callback may start the next load, which takes
    // the same mutex. An empty callback still uses up its request.
    if (cb) cb(ad, std::nullopt);
    return ad;
}

// Does nothing when no load waits; the error is then dropped.
void ScriptedBannerNetwork::failInterstitial(std::optional<AdError> error) {
    InterstitialLoaded cb;
    {
        std::lock_guard lock(mutex_);
        if (interstitials_.empty()) return;
        cb = popFront(interstitials_);
    }
    if (cb) cb(nullptr, std::move(error));
}

std::size_t ScriptedBannerNetwork::pendingAppOpens() const {
    std::lock_guard lock(mutex_);
    return appOpens_.size();
}

std::shared_ptr<ScriptedFullScreenAd> ScriptedBannerNetwork::answerAppOpen() {
    AppOpenLoaded cb;
    std::shared_ptr<ScriptedFullScreenAd> ad;
    {
        std::lock_guard lock(mutex_);
        if (appOpens_.empty()) return nullptr;
        cb = popFront(appOpens_);
        ad = std::make_shared<ScriptedFullScreenAd>(
            journal_, "appopen[" + std::to_string(ads_++) + "]", "scripted response");
    }
    // The game gets a wrapper and the test gets the advert inside it. Both share one state, so
    // setShowable(false) on the returned advert changes what the game's canShowAd() answers.
    if (cb) cb(std::make_shared<ScriptedAppOpenAd>(ad), std::nullopt);
    return ad;
}

void ScriptedBannerNetwork::failAppOpen(std::optional<AdError> error) {
    AppOpenLoaded cb;
    {
        std::lock_guard lock(mutex_);
        if (appOpens_.empty()) return;
        cb = popFront(appOpens_);
    }
    if (cb) cb(nullptr, std::move(error));
}

std::vector<std::shared_ptr<ScriptedBannerView>> ScriptedBannerNetwork::views() const {
    std::lock_guard lock(mutex_);
    return views_;
}

std::string ScriptedBannerNetwork::lastAppOpenUnit() const {
    std::lock_guard lock(mutex_);
    return lastAppOpenUnit_;
}

// ---- consent ------------------------------------------------------------------------

void ScriptedConsentForm::show(FormDone onClosed) {
    journal_->add("consent.form.show");
    // The callback is parked in the owner, under the owner's mutex, because closeForm() answers it
    // there. The form keeps only a reference, so the ScriptedConsent must outlive it.
    std::lock_guard lock(owner_.mutex_);
    owner_.formShows_.push_back(std::move(onClosed));
}

void ScriptedConsent::requestConsentInfoUpdate(const ConsentRequestParameters& params,
                                               FormDone onUpdated) {
    journal_->add(std::string("consent.update underAge=") +
                  (params.tagForUnderAgeOfConsent ? "true" : "false"));
    std::lock_guard lock(mutex_);
    updates_.push_back(std::move(onUpdated));
}
// Waits in its own queue, apart from forms shown through ScriptedConsentForm: finishLoadAndShow()
// answers it, closeForm() does not.
void ScriptedConsent::loadAndShowConsentFormIfRequired(FormDone onDone) {
    journal_->add("consent.loadAndShowIfRequired");
    std::lock_guard lock(mutex_);
    loadAndShows_.push_back(std::move(onDone));
}
void ScriptedConsent::loadConsentForm(FormLoaded onLoaded) {
    journal_->add("consent.form.load");
    std::lock_guard lock(mutex_);
    formLoads_.push_back(std::move(onLoaded));
}
bool ScriptedConsent::isConsentFormAvailable() const {
    std::lock_guard lock(mutex_);
    return formAvailable_;
}
ConsentStatus ScriptedConsent::consentStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}
// Only the status goes back; the form-available flag and waiting callbacks stay as they were.
void ScriptedConsent::reset() {
    journal_->add("consent.reset");
    std::lock_guard lock(mutex_);
    status_ = ConsentStatus::Unknown;
}
void ScriptedConsent::setStatus(ConsentStatus s) {
    std::lock_guard lock(mutex_);
    status_ = s;
}
void ScriptedConsent::setFormAvailable(bool available) {
    std::lock_guard lock(mutex_);
    formAvailable_ = available;
}

namespace {
// Shared by the consent steps that end in a FormDone. The mutex passed must be the one guarding
// the queue; it is released before the call so the callback can ask for the next step. An empty
// callback still counts as an answered step and gives true.
bool answer(std::mutex& m, std::deque<FormDone>& q, std::optional<FormError> error) {
    FormDone cb;
    {
        std::lock_guard lock(m);
        if (q.empty()) return false;
        cb = popFront(q);
    }
    if (cb) cb(std::move(error));
    return true;
}
}  // namespace

bool ScriptedConsent::finishUpdate(std::optional<FormError> error) {
    return answer(mutex_, updates_, std::move(error));
}
// Leaves the status alone, so a test that wants the callback to see a new one calls setStatus()
// first.
bool ScriptedConsent::finishLoadAndShow(std::optional<FormError> error) {
    return answer(mutex_, loadAndShows_, std::move(error));
}
bool ScriptedConsent::finishFormLoad(std::optional<FormError> error) {
    FormLoaded cb;
    {
        std::lock_guard lock(mutex_);
        if (formLoads_.empty()) return false;
        cb = popFront(formLoads_);
    }
    if (!cb) return true;
    // With an error the callback gets a null form; otherwise it gets a new form tied to this
    // object. The form-available flag is not consulted.
    if (error)
        cb(nullptr, std::move(error));
    else
        cb(std::make_shared<ScriptedConsentForm>(journal_, *this), std::nullopt);
    return true;
}
bool ScriptedConsent::closeForm(ConsentStatus after, std::optional<FormError> error) {
    // Set first so that a callback reading consentStatus() sees the new value. The status changes
    // even when no form is showing and the result is false.
    setStatus(after);
    return answer(mutex_, formShows_, std::move(error));
}

// ---- video network ----------------------------------------------------------------

bool ScriptedVideoNetwork::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}
void ScriptedVideoNetwork::initialize(const std::string& gameId, bool testMode,
                                      std::shared_ptr<VideoInitializationListener> listener) {
    journal_->add("video.initialize " + gameId + (testMode ? " test" : " live"));
    std::lock_guard lock(mutex_);
    init_ = std::move(listener);
}
void ScriptedVideoNetwork::load(const std::string& placement,
                                std::shared_ptr<VideoLoadListener> listener) {
    journal_->add("video.load " + placement);
    std::lock_guard lock(mutex_);
    // One slot serves all placements: after load("A", first) and load("B", second),
    // reportLoaded("A") calls second with "A".
    load_ = std::move(listener);
}
void ScriptedVideoNetwork::show(const std::string& placement,
                                std::shared_ptr<VideoShowListener> listener) {
    journal_->add("video.show " + placement);
    std::lock_guard lock(mutex_);
    show_ = std::move(listener);
}
// Changes the flag without telling the listener; finishInitialization() does both.
void ScriptedVideoNetwork::setInitialized(bool initialized) {
    std::lock_guard lock(mutex_);
    initialized_ = initialized;
}
void ScriptedVideoNetwork::finishInitialization() {
    std::shared_ptr<VideoInitializationListener> l;
    {
        std::lock_guard lock(mutex_);
        // Set before the listener is told, so isInitialized() is already true inside its callback.
        initialized_ = true;
        l = init_;
    }
    if (l) l->onInitializationComplete();
}
void ScriptedVideoNetwork::reportLoaded(const std::string& placement) {
    std::shared_ptr<VideoLoadListener> l;
    {
        std::lock_guard lock(mutex_);
        // The copied pointer keeps the listener alive through the call even if another load
        // replaces it. The slot is not cleared, so a repeated report reaches the same listener
        // again.
        l = load_;
    }
    if (l) l->onAdLoaded(placement);
}
void ScriptedVideoNetwork::reportShowComplete(const std::string& placement,
                                              ShowCompletionState state) {
    std::shared_ptr<VideoShowListener> l;
    {
        std::lock_guard lock(mutex_);
        l = show_;
    }
    if (l) l->onShowComplete(placement, state);
}
void ScriptedVideoNetwork::reportShowFailure(const std::string& placement) {
    std::shared_ptr<VideoShowListener> l;
    {
        std::lock_guard lock(mutex_);
        l = show_;
    }
    // The error kind and message are fixed; only the placement varies. With no show requested yet,
    // nothing is called.
    if (l) l->onShowFailure(placement, VideoShowError::NotReady, "placement not ready");
}

}  // namespace tq::ads
