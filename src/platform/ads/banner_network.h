#pragma once
// The banner advert network as the game sees it: banner views, interstitials
// and app-open adverts. Requests are made on the main thread; completions and
// advert events arrive on a thread of the network's choosing, so a caller
// hands them to the main thread before touching its own state.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tq::ads {

// A failed load or show, with the network's own code and words.
struct AdError {
    int code = 0;
    std::string message;
    // "code 3: No fill." — what the network would print for it.
    std::string toString() const;
};

struct AdRequest {
    std::vector<std::string> keywords;  // targeting keywords
};

// Banner sizes in density-independent pixels.
struct AdSize {
    int width = 0;
    int height = 0;
    static constexpr AdSize banner() { return {320, 50}; }
    static constexpr AdSize mediumRectangle() { return {300, 250}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight };

// What an impression earned.
struct AdValue {
    std::string currencyCode;
    std::int64_t value = 0;  // micros of the currency
};

// Events of a loaded full-screen advert; each may be empty.
struct FullScreenEvents {
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void(const AdError&)> failedToShow;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void(const AdValue&)> paid;
};

class BannerView {
  public:
    virtual ~BannerView() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Takes the view off the screen for good.
    virtual void destroy() = 0;
};

// An interstitial or an app-open advert. Destroying it releases the handle;
// a show already asked for runs to its end (the card stays until closed).
class FullScreenAd {
  public:
    virtual ~FullScreenAd() = default;
    // Synchronous: loaded, not yet shown, not destroyed.
    virtual bool canShowAd() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    virtual std::string responseInfo() const = 0;
    // Replaces the event handlers; safe while events are being delivered.
    virtual void setEvents(FullScreenEvents events) = 0;
};

class InterstitialAd : public FullScreenAd {};
class AppOpenAd : public FullScreenAd {};

// Exactly one of `ad` and `error` is set by a network that behaves; callers
// also cope with neither.
using InterstitialLoaded =
    std::function<void(std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error)>;
using AppOpenLoaded =
    std::function<void(std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error)>;

class BannerNetwork {
  public:
    virtual ~BannerNetwork() = default;
    virtual void initialize(std::function<void()> onComplete) = 0;
    virtual std::shared_ptr<BannerView> createBannerView(const std::string& adUnit, AdSize size,
                                                         AdPosition position) = 0;
    virtual void loadInterstitial(const std::string& adUnit, const AdRequest& request,
                                  InterstitialLoaded onLoaded) = 0;
    virtual void loadAppOpen(const std::string& adUnit, ScreenOrientation orientation,
                             const AdRequest& request, AppOpenLoaded onLoaded) = 0;
};

// The network's published test ad units.
namespace test_units {
inline constexpr const char* kBanner = "ca-app-pub-3940256099942544/6300978111";
inline constexpr const char* kInterstitial = "ca-app-pub-3940256099942544/1033173712";
inline constexpr const char* kAppOpen = "ca-app-pub-3940256099942544/3419835294";
}  // namespace test_units

}  // namespace tq::ads
