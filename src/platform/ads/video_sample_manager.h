#pragma once
// The video network kit's sample manager, reached through its static
// instance: it loads one skippable placement when it starts and shows it on
// ShowNonRewardedVideo (the menu's quit), loading the next one after each
// show. Its listener calls are handed to the main thread (ads::handOff);
// every failure of the network is logged once a kind and otherwise ignored.

#include <memory>
#include <string>

#include "platform/engine/component.h"

namespace tq::ads {

class VideoSampleManager : public Component {
  public:
    // The live one; null when none exists (the request is then skipped).
    static VideoSampleManager* instance;

    // The skippable placement it plays.
    std::string placement = "Interstitial_Android";

    // No argument, no result; nothing shows until the placement has loaded.
    void ShowNonRewardedVideo();
    int requests() const { return requests_; }
    bool loaded() const { return loaded_; }

  protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

  private:
    class Relay;
    void load();

    std::shared_ptr<Relay> relay_;
    int requests_ = 0;
    bool loaded_ = false;
};

}  // namespace tq::ads
