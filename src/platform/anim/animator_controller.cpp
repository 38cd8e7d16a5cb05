/*
 * Builds the table of parameters, states and transitions that an animator plays, through calls
 * that return the controller and so can be chained. Order matters: parameters and states must be
 * declared before a transition names them, and clip() and variant() change the state declared
 * last. Names are turned into indices here, which stay valid because parameters and states are
 * only ever appended.
 */
#include "platform/anim/animator_controller.h"

#include <algorithm>
#include <cassert>

namespace tq {

namespace {

// Linear search returning the first match, or -1 when there is none.
template <class T, class Name>
int indexOf(const std::vector<T>& items, std::string_view name, Name nameOf) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (nameOf(items[i]) == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

AnimatorController& AnimatorController::parameter(std::string name, bool initial) {
    assert(parameterIndex(name) < 0 && "parameter declared twice");
    parameters_.push_back(std::move(name));
    // Pushed together with the name, so a parameter's index also finds its starting value.
    defaults_.push_back(initial);
    return *this;
}

AnimatorController& AnimatorController::state(std::string name, float lengthSeconds, bool loop) {
    assert(stateIndex(name) < 0 && "state declared twice");
    assert(lengthSeconds > 0.f && "a clip lasts more than 0 s");
    // Copied before `name` is moved from: a state plays the clip of its own name until clip() says
    // otherwise.
    std::string clipName = name;
    states_.push_back({std::move(name), lengthSeconds, loop, std::move(clipName), {}, 0.f});
    return *this;
}

AnimatorController& AnimatorController::clip(std::string clipName) {
    assert(!states_.empty() && "a clip names the last state's; declare a state first");
    // Checked again because asserts vanish in release builds; the call then does nothing.
    if (!states_.empty()) states_.back().clip = std::move(clipName);
    return *this;
}

AnimatorController& AnimatorController::variant(std::string clipName, float chance) {
    assert(!states_.empty() && "a variant belongs to the last state; declare a state first");
    if (states_.empty()) return *this;
    states_.back().variant = std::move(clipName);
    // Kept within 0 to 1 as a probability: 1.5 becomes 1.
    states_.back().variantChance = std::clamp(chance, 0.f, 1.f);
    return *this;
}

AnimatorController& AnimatorController::transition(std::string_view from, std::string_view to,
                                                   std::vector<AnimatorCondition> conditions,
                                                   float durationSeconds, float exitTime) {
    int f = stateIndex(from);
    assert(f >= 0 && "transition from an unknown state");
    Transition t;
    t.from = f;
    t.to = stateIndex(to);
    assert(t.to >= 0 && "transition to an unknown state");
    assert((!conditions.empty() || exitTime >= 0.f) &&
           "a transition needs a condition or an exit time");
    assert((f != t.to || exitTime >= 0.f) &&
           "a state restarting itself on a condition restarts every frame");
    t.conditions = std::move(conditions);
    t.duration = std::max(durationSeconds, 0.f);
    t.exitTime = exitTime;
    // Conditions are resolved to parameter indices once, so testing them each frame needs no
    // string comparison.
    std::vector<ResolvedCondition> r;
    for (const auto& c : t.conditions) {
        int p = parameterIndex(c.parameter);
        assert(p >= 0 && "transition condition on an unknown parameter");
        r.push_back({p, c.value});
    }
    transitions_.push_back(std::move(t));
    // Grows in step with transitions_: entry i holds the conditions of transition i, and the
    // animator relies on that.
    resolved_.push_back(std::move(r));
    return *this;
}

AnimatorController& AnimatorController::transitionFromAny(std::string_view to,
                                                          std::vector<AnimatorCondition> conditions,
                                                          float durationSeconds) {
    assert(!conditions.empty() && "a transition from any state needs a condition");
    Transition t;
    t.from = kAnyState;
    t.to = stateIndex(to);
    assert(t.to >= 0 && "transition to an unknown state");
    t.conditions = std::move(conditions);
    t.duration = std::max(durationSeconds, 0.f);
    std::vector<ResolvedCondition> r;
    for (const auto& c : t.conditions) {
        int p = parameterIndex(c.parameter);
        assert(p >= 0 && "transition condition on an unknown parameter");
        r.push_back({p, c.value});
    }
    // Transitions from any state are tried before those from a state.
    auto firstFromState = std::find_if(transitions_.begin(), transitions_.end(),
                                       [](const Transition& x) { return x.from != kAnyState; });
    // The position is taken as a number before the insert, which invalidates the iterator. With
    // two any-state transitions followed by three others it is 2, so the new one goes after the
    // earlier any-state ones and keeps declaration order among them.
    auto at = firstFromState - transitions_.begin();
    transitions_.insert(firstFromState, std::move(t));
    // Inserted at the same position, or the conditions of later transitions would belong to the
    // wrong ones.
    resolved_.insert(resolved_.begin() + at, std::move(r));
    return *this;
}

int AnimatorController::stateIndex(std::string_view name) const {
    return indexOf(states_, name, [](const State& s) -> const std::string& { return s.name; });
}

int AnimatorController::parameterIndex(std::string_view name) const {
    return indexOf(parameters_, name, [](const std::string& s) -> const std::string& { return s; });
}

}  // namespace tq
