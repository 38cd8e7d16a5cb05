#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/anim/animator_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace tq {

// --- the animation step -----------------------------------------------------------

AnimatorSystem& AnimatorSystem::of(Engine& engine) {
    return systemOf<AnimatorSystem>(engine);
}

void AnimatorSystem::add(Animator& a) { animators_.emplace_back(&a); }

void AnimatorSystem::remove(Animator& a) {
    std::erase_if(animators_, [&](const Ref<Animator>& r) { return !r || r.get() == &a; });
}

void AnimatorSystem::simulate(Engine& engine) {
    const float dt = engine.time().deltaTime;
    // Hooks may switch animators off; walk a copy of the handles.
    std::vector<Ref<Animator>> now = animators_;
    for (const Ref<Animator>& r : now)
        if (Animator* a = r.get(); a && a->isActiveAndEnabled()) a->advance(dt);
}

// --- the animator ----------------------------------------------------------------

Animator::Animator(std::shared_ptr<const AnimatorController> controller) {
    setController(std::move(controller));
}

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    values_ = controller_ ? controller_->defaults() : std::vector<bool>{};
    restart();
}

void Animator::restart() {
    state_ = 0;
    time_ = 0.f;
    previous_ = -1;
    previousTime_ = 0.f;
    fadeLeft_ = fadeLength_ = 0.f;
}

void Animator::onEnable() {
    restart();
    AnimatorSystem::of(engine()).add(*this);
}

void Animator::onDisable() { AnimatorSystem::of(engine()).remove(*this); }

void Animator::unknownParameter(std::string_view name) const {
    std::string owner =
        controller_ ? "controller \"" + controller_->name() + "\"" : "no controller";
    std::string key = "animator parameter " + owner + "/" + std::string(name);
    log().errorOnce(key, "animator on \"" + gameObject().name() + "\" (" + owner +
                             ") has no parameter \"" + std::string(name) +
                             "\"; declare it on the controller or fix the name");
}

void Animator::setBool(std::string_view name, bool value) {
    int i = controller_ ? controller_->parameterIndex(name) : -1;
    if (i < 0) {
        unknownParameter(name);
        return;
    }
    values_[static_cast<std::size_t>(i)] = value;
}

bool Animator::getBool(std::string_view name) const {
    int i = controller_ ? controller_->parameterIndex(name) : -1;
    if (i < 0) {
        unknownParameter(name);
        return false;
    }
    return values_[static_cast<std::size_t>(i)];
}

Animator::StateInfo Animator::currentState() const {
    if (!controller_ || controller_->states().empty()) return {};
    const auto& s = controller_->states()[static_cast<std::size_t>(state_)];
    return {s.name, time_ / s.length, s.length, s.loop};
}

bool Animator::isInState(std::string_view name) const {
    return controller_ && !controller_->states().empty() &&
           controller_->states()[static_cast<std::size_t>(state_)].name == name;
}

bool Animator::conditionsHold(std::size_t t) const {
    for (const auto& c : controller_->resolvedConditions()[t])
        if (values_[static_cast<std::size_t>(c.parameter)] != c.value) return false;
    return true;
}

float Animator::phaseOf(int state, float time) const {
    const auto& s = controller_->states()[static_cast<std::size_t>(state)];
    float n = time / s.length;
    return s.loop ? n - std::floor(n) : std::min(n, 1.f);
}

void Animator::advance(float dt) {
    if (!controller_ || controller_->states().empty()) return;
    const auto& states = controller_->states();
    const auto& transitions = controller_->transitions();

    // 1. The first transition whose conditions hold (and exit time, if any, has come).
    const float normalized = time_ / states[static_cast<std::size_t>(state_)].length;
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const auto& t = transitions[i];
        bool fromHere =
            t.from == state_ || (t.from == AnimatorController::kAnyState && t.to != state_);
        if (!fromHere || (t.exitTime >= 0.f && normalized < t.exitTime) || !conditionsHold(i))
            continue;
        previous_ = state_;
        previousTime_ = time_;
        state_ = t.to;
        time_ = 0.f;
        fadeLength_ = fadeLeft_ = t.duration;
        break;
    }

    // 2. Time moves on in the current state and in the one being faded out.
    const float step = std::max(dt * speed, 0.f);
    time_ += step;
    if (fadeLeft_ > 0.f) {
        previousTime_ += step;
        fadeLeft_ = std::max(0.f, fadeLeft_ - step);
    }

    // 3. The content poses the model.
    if (!hook_) return;
    AnimatorPose pose;
    pose.state = states[static_cast<std::size_t>(state_)].name;
    pose.stateIndex = state_;
    pose.phase = phaseOf(state_, time_);
    if (fadeLeft_ > 0.f && previous_ >= 0) {
        pose.previousState = states[static_cast<std::size_t>(previous_)].name;
        pose.previousIndex = previous_;
        pose.previousPhase = phaseOf(previous_, previousTime_);
        pose.weight = 1.f - fadeLeft_ / fadeLength_;
    }
    hook_(pose);
}

}  // namespace tq
