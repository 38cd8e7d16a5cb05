#pragma once
// The autoplay bot: plays a mission through the same inputs a player's
// keyboard and mouse feed (look motion, "Vertical", "Fire", "Aim",
// "Reload"), never by touching the animals or the weapon. It acknowledges
// the objective, turns to the nearest live animal it can see, aims and
// fires, reloads, walks toward the nearest animal it knows of when none is
// in sight, and backs off from a charge. A test and demonstration tool.
//
// It lives on a persistent object and acts in the hunting and survival
// scenes only; `enabled` false leaves every input alone.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {
class Engine;
class NpcAgent;
}  // namespace tq

namespace tq::content {

class Autoplay : public Component {
  public:
    // The bot of `engine`, made (disabled) on first use.
    static Autoplay& of(Engine& engine);
    void setOn(bool on);
    bool on() const { return on_; }

    float turnRate = 240.f;     // most degrees a second it turns the view
    float aimSeconds = 0.15f;   // it settles this long on a target before firing
    float backOffRange = 5.f;   // metres: a charging predator this near is backed away from
    float closeInRange = 18.f;  // metres: game farther than this is walked toward while aimed at
    int shotsFired = 0;         // shots it has pressed fire for (tests)

  protected:
    // It acts after every update of the frame, so that it reads the view the
    // look has turned this frame whatever the order of the objects: its
    // object outlives the scenes and comes before a later scene's own, and
    // read before the look it would turn again by what is still to apply.
    void lateUpdate() override;

  private:
    void releaseAll();
    void lookToward(const Vec3& eye, const Vec3& point, float dt, float& yawError,
                    float& pitchError);

    bool on_ = false;
    bool fireDown_ = false;
    bool reloadDown_ = false;
    bool aiming_ = false;
    float settled_ = 0.f;  // game seconds on target
    Ref<NpcAgent> target_;
};

}  // namespace tq::content
