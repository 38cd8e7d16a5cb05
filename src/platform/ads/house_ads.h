#pragma once
// The desktop "house" advert networks: a banner network, a consent SDK and a
// video network that draw their own adverts over the game. Banners sit at
// their corners; interstitials, app-open adverts, videos and the consent form
// are full-screen cards on a modal canvas that takes every click and blocks
// the game's keys until the player (or a script's `click`) closes them.
//
// Requests are made on the main thread. The networks keep one clock, moved
// on by each frame's real time (the fixed frame time in headless runs), and
// their answers and advert events are delivered on an SdkWorker thread, so a
// run with a given seed and frame time replays exactly.
//
// Card buttons, by the operation they call: "CloseAd" (interstitial and
// app-open), "SkipVideo" and "CloseVideo", "AcceptConsent" and "DeclineConsent".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/banner_network.h"
#include "platform/ads/consent.h"
#include "platform/ads/sdk_worker.h"
#include "platform/ads/video_network.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/system.h"
#include "platform/engine/settings.h"

namespace tq {
class Component;
class GameObject;
}  // namespace tq

namespace tq::ads {

struct HouseAdSettings {
    double loadDelay = 0.5;    // real seconds from a load request to its answer [Limit: >= 0]
    double showDelay = 0.1;    // from a show request to the card on screen [Limit: >= 0]
    double closeDelay = 0.1;   // from a close button to the card gone and its event [Limit: >= 0]
    double videoSeconds = 5.0; // length of a video card [Limit: > 0]
    bool fill = true;          // false: every load answers "No fill."
    bool consentRequired = false;
    // Where the player's consent choice is kept between runs; empty keeps it
    // for the run only.
    std::filesystem::path consentFile;
    // Placements played as rewarded videos (a countdown, no skip); others skip.
    std::vector<std::string> rewardedPlacements{"Rewarded_Android", "Rewarded_iOS"};

    // The keys ads.load-delay, ads.show-delay, ads.close-delay (seconds),
    // ads.video-seconds, ads.fill and ads.consent-required over the defaults.
    static HouseAdSettings from(const Settings& settings, Log& log);
    static const std::vector<std::string>& keys();
};

class HouseAds : public System, public std::enable_shared_from_this<HouseAds> {
  public:
    // Creates the networks, provides them to the engine as BannerNetwork,
    // ConsentSdk and VideoNetwork, and adds their clock to the frame.
    static std::shared_ptr<HouseAds> install(Engine& engine, HouseAdSettings settings);

    HouseAds(Engine& engine, HouseAdSettings settings);
    ~HouseAds() override;

    const HouseAdSettings& settings() const { return settings_; }
    // What the player sees now: "interstitial", "appopen", "video", "consent"
    // for the top card, empty with none.
    std::string topCard() const;
    std::size_t cardCount() const { return cards_.size(); }
    SdkWorker& worker() { return worker_; }

    void simulate(Engine&) override;

    // --- for the three networks
    // Main thread: runs `effect` on the main thread `delay` seconds of the
    // networks' clock from now (at the earliest in the next frame).
    void after(double delay, std::function<void()> effect);
    void deliver(std::function<void()> answer) { worker_.deliver(std::move(answer)); }
    Engine& engine() { return engine_; }

    struct CardButton {
        std::string operation;
        std::string caption;
    };
    struct CardContent {
        std::string kind;  // topCard() names
        std::string badge, title, body;
        Vec4 colour{0.2f, 0.3f, 0.25f, 1.f};
        std::vector<CardButton> buttons;
    };
    // Puts up a card; `onButton` gets the operation of the pressed button.
    // Returns the card's id.
    int openCard(CardContent content, std::function<void(const std::string&)> onButton);
    void setCardBody(int id, const std::string& body);
    void closeCard(int id);
    bool cardOpen(int id) const;
    // The banner layer's parent object (a canvas under the cards).
    GameObject& bannerLayer();

  private:
    struct Timed {
        double due;
        std::uint64_t seq;
        std::function<void()> effect;
    };
    struct Card {
        int id;
        Ref<GameObject> root;
        std::string kind;
    };
    void updateBlock();

    Engine& engine_;
    HouseAdSettings settings_;
    double clock_ = 0.0;
    std::uint64_t seq_ = 0;
    std::vector<Timed> timeline_;
    std::vector<Card> cards_;
    int nextCard_ = 1;
    Ref<GameObject> bannerLayer_;
    SdkWorker worker_;  // last: joined first, while everything it may touch exists
};

}  // namespace tq::ads
