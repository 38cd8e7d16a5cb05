#pragma once
// Plays an AnimatorController on its object: holds the bool parameters,
// the current state of layer 0 and its time, fires transitions, and hands a
// pose to the content's hook every frame so it can place the model's parts.
//
// Animators advance in the animation step of the frame (after sequences,
// before late updates) by the frame's game time times `speed`. Enabling
// starts again at the controller's first state; parameters keep their values.
// Setting or reading a parameter the controller lacks logs once per name and
// does nothing else.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/engine/component.h"

namespace tq {

// What the content needs to pose a model for one frame.
struct AnimatorPose {
    std::string_view state;
    int stateIndex = 0;
    // Fraction of the clip: wraps to [0, 1) while looping, holds at 1 after
    // the end of a one-shot clip.
    float phase = 0.f;
    // During a cross-fade: the state being left, its phase, and the weight
    // of the current state (0 at the start of the fade, 1 once it is over).
    std::string_view previousState;
    int previousIndex = -1;
    float previousPhase = 0.f;
    float weight = 1.f;
};

class Animator : public Component {
  public:
    using PoseHook = std::function<void(const AnimatorPose&)>;

    explicit Animator(std::shared_ptr<const AnimatorController> controller = {});

    float speed = 1.f;  // playback rate; 0 holds the pose

    void setController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }
    void setPoseHook(PoseHook hook) { hook_ = std::move(hook); }

    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;

    struct StateInfo {
        std::string_view name;
        // Clip lengths played in this state: 1.5 is halfway through the
        // second loop, or past the end of a one-shot clip.
        float normalizedTime = 0.f;
        float length = 0.f;  // seconds
        bool loop = false;
    };
    // The current state of layer 0 (the destination while cross-fading).
    StateInfo currentState() const;
    bool isInTransition() const { return fadeLeft_ > 0.f; }
    // Whether the current state is the named one.
    bool isInState(std::string_view name) const;

    // Advances by `dt` game seconds: transitions, time, then the pose hook.
    // The animation step calls it; tests may too.
    void advance(float dt);

  protected:
    void onEnable() override;
    void onDisable() override;

  private:
    void restart();
    bool conditionsHold(std::size_t transition) const;
    float phaseOf(int state, float time) const;
    void unknownParameter(std::string_view name) const;

    std::shared_ptr<const AnimatorController> controller_;
    PoseHook hook_;
    std::vector<bool> values_;
    int state_ = 0;
    float time_ = 0.f;  // seconds in the current state
    int previous_ = -1;
    float previousTime_ = 0.f;
    float fadeLeft_ = 0.f;  // seconds of cross-fade remaining
    float fadeLength_ = 0.f;
};

}  // namespace tq
