#pragma once
// The player's call: blown (key T, the touch button "Lure") it draws the
// animals within its range toward a point short of the caller. A standing
// prey animal walks there (`GoToPosition(point, false)` moves its post); a
// patrolling one keeps its route, as does one already alarmed; predators
// come running (`GoToPosition(point, true)`). Then it cools down.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {

class HuntSenses;

class Lure : public Component {
  public:
    float range = 80.f;          // metres from the caller
    float shortOfCaller = 10.f;  // the animals are drawn to this far from him, metres
    float cooldown = 12.f;       // game seconds between calls [Limit: >= 0]
    Ref<HuntSenses> senses;      // found on first use when unset
    Ref<GameObject> caller;      // the player's body; found on first use when unset

    // One call now; false while cooling down (or with no caller).
    bool Blow();
    // Game seconds until it can be blown again (0 when ready).
    float cooldownLeft() const;
    // Animals the last call drew.
    int drawn() const { return drawn_; }

  protected:
    void update() override;

  private:
    double lastBlown_ = -1e9;
    int drawn_ = 0;
};

}  // namespace tq
