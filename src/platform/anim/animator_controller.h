#pragma once
// A small animation state machine, shared by every animator that plays it:
// named bool parameters, states (a clip's length and looping), and
// transitions that fire when their conditions hold.
//
//   auto c = std::make_shared<AnimatorController>("Deer");
//   c->parameter("Walk").parameter("Dead");
//   c->state("Idle", 2.0).state("Walk", 1.0).state("Dead", 1.5, false);
//   c->transition("Idle", "Walk", {{"Walk", true}}, 0.25);
//   c->transitionFromAny("Dead", {{"Dead", true}}, 0.2);
//
// The first state is where an animator starts. Naming an unknown state or
// parameter here is a fault in the content's set-up and asserts.

#include <string>
#include <string_view>
#include <vector>

namespace tq {

struct AnimatorCondition {
    std::string parameter;
    bool value = true;
};

class AnimatorController {
  public:
    static constexpr int kAnyState = -1;

    struct State {
        std::string name;
        float length = 1.f;  // the clip's length, seconds [Limit: > 0]; a bound clip's own wins
        bool loop = true;
        std::string clip;     // the clip it plays from a model (its own name unless set)
        std::string variant;  // a clip played now and then instead, a whole loop at a time
        float variantChance = 0.f;  // per loop of the state [0, 1]
    };
    struct Transition {
        int from = kAnyState;
        int to = 0;
        std::vector<AnimatorCondition> conditions;  // all must hold
        float duration = 0.f;                       // cross-fade, seconds
        float exitTime = -1.f;  // normalized time `from` must reach first; < 0: none
    };

    explicit AnimatorController(std::string name) : name_(std::move(name)) {}

    AnimatorController& parameter(std::string name, bool initial = false);
    AnimatorController& state(std::string name, float lengthSeconds, bool loop = true);
    // The last declared state plays `clip` from a model, and, each time a
    // loop of it ends, the `variant` clip instead with `chance` [0, 1].
    AnimatorController& clip(std::string clip);
    AnimatorController& variant(std::string clip, float chance);
    // Tried in the order added, transitions from any state first. A
    // transition needs a condition or an exit time, and one back to its own
    // state an exit time. From any state, a transition never restarts the
    // state it leads to.
    AnimatorController& transition(std::string_view from, std::string_view to,
                                   std::vector<AnimatorCondition> conditions,
                                   float durationSeconds = 0.f, float exitTime = -1.f);
    AnimatorController& transitionFromAny(std::string_view to,
                                          std::vector<AnimatorCondition> conditions,
                                          float durationSeconds = 0.f);

    const std::string& name() const { return name_; }
    const std::vector<State>& states() const { return states_; }
    const std::vector<Transition>& transitions() const { return transitions_; }
    const std::vector<std::string>& parameters() const { return parameters_; }
    const std::vector<bool>& defaults() const { return defaults_; }
    // -1 when unknown.
    int stateIndex(std::string_view name) const;
    int parameterIndex(std::string_view name) const;

    // Conditions resolved to parameter indices, for the animator.
    struct ResolvedCondition {
        int parameter;
        bool value;
    };
    const std::vector<std::vector<ResolvedCondition>>& resolvedConditions() const {
        return resolved_;
    }

  private:
    std::string name_;
    std::vector<std::string> parameters_;
    std::vector<bool> defaults_;
    std::vector<State> states_;
    std::vector<Transition> transitions_;
    std::vector<std::vector<ResolvedCondition>> resolved_;  // per transition
};

}  // namespace tq
