/*
 * Loads an app-open advert, shows it as soon as it arrives, and tries again whenever the app
 * returns to the foreground. A request releases the held advert and asks the network for a new
 * one; the answer is queued to the main thread, where OnLoaded stores it with an expiry time,
 * shows it and attaches the event callbacks. Every show passes one availability test that covers a
 * missing, unready or expired advert. The event callbacks only write status lines to the log.
 */
#include "services/app_open.h"

#include "platform/ads/handoff.h"
#include "platform/engine/engine.h"

namespace tq {

bool appopenHere::IsAppOpenAdAvailable() const {
    // The null test must come first, since the later ones use the pointer. An advert that is still
    // showable is refused once its expiry time is reached.
    return appOpenAd && appOpenAd->canShowAd() && clock().now() < appOpenExpireTime;
}

ads::AdRequest appopenHere::CreateAdRequest() const {
    ads::AdRequest r;
    r.keywords.push_back(kKeyword);
    return r;
}

void appopenHere::PrintStatus(const std::string& message) const { log().info(message); }

void appopenHere::RequestAndLoadAppOpenAd() {
    // 1. Release the held advert.
    if (appOpenAd) DestroyAppOpenAd();
    // The old advert is already gone at this point, so without a network none is held afterwards.
    auto* network = engine().service<ads::BannerNetwork>();
    if (!network) return;
    // 2. to 4.
    const std::string unit = isTestMode ? ads::test_units::kAppOpen : adUnitId;
    Ref<appopenHere> self(this);
    MainThreadQueue& q = engine().mainThread();
    network->loadAppOpen(unit, ads::ScreenOrientation::LandscapeLeft, CreateAdRequest(),
                         [&q, self](std::shared_ptr<ads::AppOpenAd> ad,
                                    std::optional<ads::AdError> error) {
                             ads::handOff(q, self, [ad, error](appopenHere& a) {
                                 a.OnLoaded(ad, error);
                             });
                         });
}

void appopenHere::OnLoaded(std::shared_ptr<ads::AppOpenAd> ad, std::optional<ads::AdError> error) {
    // 1. and 2.
    if (error) {
        PrintStatus("App open ad failed to load with error: " + error->message);
        // Both failure exits leave appOpenAd as it is and start no new request.
        return;
    }
    if (!ad) {
        PrintStatus("App open ad failed to load.");
        return;
    }
    // 3. and 4.
    PrintStatus("App Open ad loaded. Please background the app and return.");
    appOpenAd = ad;
    // The lifetime counts from the moment the answer is handled, not from the request.
    appOpenExpireTime = clock().now() + APPOPEN_TIMEOUT;
    // 5. Available right after its load: shown at once.
    ShowAppOpenAd();
    // 6.
    SubscribeEvents(*ad);
}

void appopenHere::SubscribeEvents(ads::AppOpenAd& ad) {
    Ref<appopenHere> self(this);
    MainThreadQueue& q = engine().mainThread();
    // Builds a callback that owns its text and a handle to this object, so it can fire after this
    // function has returned and from another thread.
    auto say = [&q, self](std::string text) {
        return [&q, self, text] {
            ads::handOff(q, self, [text](appopenHere& a) { a.PrintStatus(text); });
        };
    };
    ads::FullScreenEvents ev;
    ev.opened = say("App open ad opened.");
    ev.closed = say("App open ad closed.");
    ev.impression = say("App open ad recorded an impression.");
    ev.clicked = say("App open ad recorded a click.");
    ev.failedToShow = [&q, self](const ads::AdError& e) {
        // The text is built before the hand-off, while the error reference is still valid; only
        // the finished string is queued.
        const std::string text = "App open ad failed to show with error: " + e.message;
        ads::handOff(q, self, [text](appopenHere& a) { a.PrintStatus(text); });
    };
    ev.paid = [&q, self](const ads::AdValue& v) {
        // The format "{0} (currency: {1}, value: {2}" has no closing parenthesis.
        const std::string text = std::string("App open ad received a paid event.") +
                                 " (currency: " + v.currencyCode +
                                 ", value: " + std::to_string(static_cast<long long>(v.value));
        ads::handOff(q, self, [text](appopenHere& a) { a.PrintStatus(text); });
    };
    ad.setEvents(std::move(ev));
}

void appopenHere::ShowAppOpenAd() {
    if (!IsAppOpenAdAvailable()) return;
    // The handle is kept after showing, so canShowAd() decides whether a later return to the
    // foreground can show it again.
    appOpenAd->show();
}

void appopenHere::DestroyAppOpenAd() {
    if (!appOpenAd) return;
    // Ends the advert before this share of the pointer is dropped, as other holders may still
    // exist.
    appOpenAd->destroy();
    appOpenAd.reset();
}

void appopenHere::OnAppStateChanged(AppState state) {
    PrintStatus(std::string("App State is ") +
                (state == AppState::Foreground ? "Foreground" : "Background"));
    Ref<appopenHere> self(this);
    // Showing is queued for the main thread. Going to the background queues a call too, but that
    // one does nothing.
    ads::handOff(engine().mainThread(), self, [state](appopenHere& a) {
        if (state == AppState::Foreground) a.ShowAppOpenAd();
    });
}

}  // namespace tq
