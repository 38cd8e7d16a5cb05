#pragma once
// Starts the online-services core under a named environment when its scene
// object starts. The wait never blocks a frame; a failure is dropped.

#include <string>

#include "platform/engine/component.h"

namespace tq {

class InitializeServices : public Component {
  public:
    std::string environment = "production";

  protected:
    void onStart() override { startSequence(StartServices()); }

  private:
    Sequence StartServices();
};

}  // namespace tq
