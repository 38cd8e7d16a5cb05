/*
 * Keeps one placement loaded and shows it on request. load() passes the network a Relay, whose
 * answers are handed to the main-thread queue and there set loaded_ or log the failure. A show
 * uses up loaded_ and at once asks for the next video.
 */
#include "platform/ads/video_sample_manager.h"

#include "platform/ads/handoff.h"
#include "platform/ads/video_network.h"
#include "platform/engine/engine.h"

namespace tq::ads {

VideoSampleManager* VideoSampleManager::instance = nullptr;

class VideoSampleManager::Relay : public VideoLoadListener, public VideoShowListener {
  public:
    Relay(MainThreadQueue& q, VideoSampleManager& owner) : queue_(q), owner_(&owner) {}
    void onAdLoaded(const std::string& p) override {
        handOff(queue_, owner_, [p](VideoSampleManager& m) {
            // Compared when the handed-off call runs: placement is public and may have changed
            // since the load was asked for.
            if (p == m.placement) m.loaded_ = true;
        });
    }
    void onFailedToLoad(const std::string& p, VideoLoadError, const std::string& msg) override {
        handOff(queue_, owner_, [p, msg](VideoSampleManager& m) {
            m.log().infoOnce("video.sample.load", "video network: \"" + p + "\" did not load: " + msg);
        });
    }
    void onShowFailure(const std::string& p, VideoShowError, const std::string& msg) override {
        handOff(queue_, owner_, [p, msg](VideoSampleManager& m) {
            m.log().infoOnce("video.sample.show", "video network: \"" + p + "\" did not show: " + msg);
        });
    }
    void onShowStart(const std::string&) override {}
    void onShowClick(const std::string&) override {}
    void onShowComplete(const std::string&, ShowCompletionState) override {}

  private:
    MainThreadQueue& queue_;
    Ref<VideoSampleManager> owner_;
};

void VideoSampleManager::onCreate() {
    // The first manager keeps the static pointer; a later one still works but is not reached
    // through it.
    if (!instance) instance = this;
    engine().dontDestroyOnLoad(gameObject());
    relay_ = std::make_shared<Relay>(engine().mainThread(), *this);
}

void VideoSampleManager::onStart() { load(); }

void VideoSampleManager::onDestroy() {
    // Destroying a second manager must not clear the pointer to the first.
    if (instance == this) instance = nullptr;
}

void VideoSampleManager::load() {
    // The coordinator starts the network; a load before that answers with a failure.
    if (auto* v = engine().service<VideoNetwork>()) v->load(placement, relay_);
}

void VideoSampleManager::ShowNonRewardedVideo() {
    // Counts requests, including those that show nothing.
    ++requests_;
    auto* v = engine().service<VideoNetwork>();
    if (!v) {
        log().infoOnce("video.sample.none", "video network: none on this build; no video shows");
        return;
    }
    if (!loaded_) {
        log().info("video network: the non-rewarded video is not loaded yet; nothing shows");
        load();
        return;
    }
    // Cleared before the new load, so a further request shows nothing until that load has been
    // answered.
    loaded_ = false;
    v->show(placement, relay_);
    load();
}

}  // namespace tq::ads
