#include "platform/ads/video_sample_manager.h"

#include "platform/engine/engine.h"

namespace tq::ads {

VideoSampleManager* VideoSampleManager::instance = nullptr;

void VideoSampleManager::onCreate() {
    if (!instance) instance = this;
    engine().dontDestroyOnLoad(gameObject());
}

void VideoSampleManager::onDestroy() {
    if (instance == this) instance = nullptr;
}

void VideoSampleManager::ShowNonRewardedVideo() {
    ++requests_;
    log().info("video network: non-rewarded video requested (no video network on this build)");
}

}  // namespace tq::ads
