#pragma once
// The video network's sample manager, reached through its static instance.
// Until the video network is wired in, it accepts a request for the
// non-rewarded video and logs it.

#include "platform/engine/component.h"

namespace tq::ads {

class VideoSampleManager : public Component {
  public:
    // The live one; null when none exists (the request is then skipped).
    static VideoSampleManager* instance;

    // No argument, no result.
    void ShowNonRewardedVideo();
    int requests() const { return requests_; }

  protected:
    void onCreate() override;
    void onDestroy() override;

  private:
    int requests_ = 0;
};

}  // namespace tq::ads
