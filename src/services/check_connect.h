#pragma once
// Probes the network once when its scene object starts and publishes the
// answer in `connectionStatus`, which the promotion banners read, and logs
// it in one line. The probe is polled once a frame and never blocks one; it is dropped cleanly if the
// scene unloads or the game quits first.

#include <memory>
#include <string>

#include "platform/engine/component.h"

namespace tq {
namespace device {
class WebGet;
}

class checkConnect : public Component {
  public:
    // True when the last probe that finished got an answer without an
    // error; false when the app starts and after a failed probe.
    static bool connectionStatus;

    static constexpr const char* kDefaultProbe = "http://connectivitycheck.gstatic.com/generate_204";
    // The probe address; a setting of the component.
    std::string url = kDefaultProbe;

    checkConnect();
    ~checkConnect() override;
    bool probing() const { return request_ != nullptr; }

  protected:
    void onStart() override { startSequence(Probe()); }
    void onDestroy() override;

  private:
    Sequence Probe();
    std::unique_ptr<device::WebGet> request_;
};

}  // namespace tq
