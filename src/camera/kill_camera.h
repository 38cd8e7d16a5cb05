#pragma once
// The replay of a clean long shot: a camera rides behind the round along
// its recorded path from the muzzle to the hit, slowed so the flight fills
// the replay, then holds on the animal. It runs on real time and never
// touches the game's time scale; a tap (or click) skips it, and when it ends
// the player's own view is back as it was.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

namespace render {
class Camera;
}

class KillCamera : public Component {
  public:
    float duration = 2.4f;      // real seconds of a whole replay [Limit: > 0]
    float flightShare = 0.75f;  // of which the round's flight, the rest holds on the hit
    Ref<render::Camera> view;   // drawn over the player's view while it plays
    Ref<GameObject> round;      // the visible round, shown while it flies
    Ref<Component> overlay;     // switched off while it plays (the HUD's canvas)

    // Replays a shot from `from` to `to` on `target`, lasting at most
    // `maxSeconds` real seconds. Refused (false) for a target that is gone.
    bool Play(const Vec3& from, const Vec3& to, GameObject* target, float maxSeconds);
    void Skip();
    bool playing() const { return playing_; }
    // Real seconds left of the replay.
    float remaining() const { return playing_ ? length_ - elapsed_ : 0.f; }
    // The replay's length as it was set to run (real seconds).
    float length() const { return length_; }

  protected:
    void update() override;

  private:
    void place(float t);
    void finish();
    bool playing_ = false;
    float elapsed_ = 0.f;
    float length_ = 0.f;
    Vec3 from_{0.f}, to_{0.f};
    Ref<GameObject> target_;
};

}  // namespace tq
