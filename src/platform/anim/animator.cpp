/*
 * Steps animators through their controller's states and turns the result into joint poses and
 * skinning matrices. Enabling an animator puts it on the AnimatorSystem's list, and simulate()
 * calls advance() on each active one. advance() picks a transition, moves the clocks, may switch
 * to a variant clip, then builds the pose, lets the hook change it and makes the matrices. States,
 * clips and parameters are held as indices, so setController() and setClips() must rebuild the
 * tables whenever the controller or the clips change.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/anim/animator_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace tq {

namespace {

// Spreads neighbouring serials over the variant dice's range.
std::uint32_t grazeSeed(std::uint64_t serial) {
    // The SplitMix64 step: unsigned overflow wraps as intended, and each operation can be undone,
    // so different serials remain different until the result is cut to 32 bits.
    std::uint64_t x = serial + 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return static_cast<std::uint32_t>(x ^ (x >> 31));
}

}  // namespace

// --- the animation step -----------------------------------------------------------

AnimatorSystem& AnimatorSystem::of(Engine& engine) {
    return systemOf<AnimatorSystem>(engine);
}

void AnimatorSystem::add(Animator& a) { animators_.emplace_back(&a); }

void AnimatorSystem::remove(Animator& a) {
    // Handles whose animator is gone are swept out in the same pass.
    std::erase_if(animators_, [&](const Ref<Animator>& r) { return !r || r.get() == &a; });
}

void AnimatorSystem::simulate(Engine& engine) {
    const float dt = engine.time().deltaTime;
    // Hooks may switch animators off; walk a copy of the handles, kept so
    // that a frame allocates nothing.
    now_.assign(animators_.begin(), animators_.end());
    // Each handle is checked again at its turn, because an earlier hook may have destroyed or
    // disabled that animator. One enabled during the walk is not in the copy and is first stepped
    // by the next call.
    for (const Ref<Animator>& r : now_)
        if (Animator* a = r.get(); a && a->isActiveAndEnabled()) a->advance(dt);
}

// --- the animator ----------------------------------------------------------------

Animator::Animator(std::shared_ptr<const AnimatorController> controller) {
    setController(std::move(controller));
}

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    // Values are stored by the controller's parameter index, so a new controller starts from its
    // own defaults and earlier settings are dropped.
    values_ = controller_ ? controller_->defaults() : std::vector<bool>{};
    restart();
    if (skeleton_) setClips(skeleton_, clips_, source_);  // states map to clips anew
}

// Leaves values_ and draw_ alone: parameters survive, and the variant dice carry on from where
// they were.
void Animator::restart() {
    state_ = 0;
    time_ = 0.f;
    previous_ = -1;
    previousTime_ = 0.f;
    fadeLeft_ = fadeLength_ = 0.f;
    variant_ = previousVariant_ = false;
    overlay_ = -1;
}

// --- clips -----------------------------------------------------------------------

void Animator::setClips(std::shared_ptr<const anim::Skeleton> skeleton,
                        std::shared_ptr<const std::vector<anim::Clip>> clips, std::string source) {
    // Skeleton and clips are kept or dropped together, so elsewhere a non-null skeleton_ also
    // means that clips_ can be used.
    skeleton_ = skeleton && clips && !skeleton->joints.empty() ? std::move(skeleton) : nullptr;
    clips_ = skeleton_ ? std::move(clips) : nullptr;
    source_ = std::move(source);
    stateClips_.clear();
    variantClips_.clear();
    // The list is changed in place and never replaced, because renderers hold the same shared
    // pointer.
    skin_->clear();
    if (!skeleton_) return;
    auto find = [this](std::string_view name) {
        for (std::size_t i = 0; i < clips_->size(); ++i)
            if ((*clips_)[i].name == name) return static_cast<int>(i);
        return -1;
    };
    if (controller_)
        for (const auto& st : controller_->states()) {
            const int c = find(st.clip);
            if (c < 0)
                log().errorOnce("animator clip " + source_ + "/" + st.clip,
                                "model \"" + source_ + "\" has no clip \"" + st.clip +
                                    "\" for animator state \"" + st.name +
                                    "\"; that state holds the rest pose");
            // Both lists get one entry per state, -1 when the clip is missing, so that a state
            // index also indexes them.
            stateClips_.push_back(c);
            variantClips_.push_back(st.variant.empty() ? -1 : find(st.variant));
        }
    rest_ = skeleton_->restPose();
    skin_->assign(skeleton_->joints.size(), Mat4(1.f));
    anim::skinningMatrices(*skeleton_, rest_, *skin_);
    // Animals of one herd graze at different moments, the same ones in
    // every run: seeded by the object's creation order (an address would
    // change with the heap's layout, and with it where a round lands).
    draw_ = grazeSeed(gameObject().serial());
}

int Animator::clipOf(int state, bool variant) const {
    if (!skeleton_ || state < 0 || static_cast<std::size_t>(state) >= stateClips_.size()) return -1;
    const auto i = static_cast<std::size_t>(state);
    // A state without a usable variant falls back to its own clip.
    return variant && variantClips_[i] >= 0 ? variantClips_[i] : stateClips_[i];
}

// The bound clip's length wins over the one declared on the controller; a missing or zero-length
// clip falls back to the declared length, as callers divide by the result. Needs a controller and
// a valid state index.
float Animator::lengthOf(int state, bool variant) const {
    const int c = clipOf(state, variant);
    if (c >= 0 && (*clips_)[static_cast<std::size_t>(c)].length > 0.f)
        return (*clips_)[static_cast<std::size_t>(c)].length;
    return controller_->states()[static_cast<std::size_t>(state)].length;
}

std::string_view Animator::currentClip() const {
    const int c = clipOf(state_, variant_);
    return c >= 0 ? std::string_view((*clips_)[static_cast<std::size_t>(c)].name) : std::string_view();
}

void Animator::playOverlay(std::string_view clip) {
    if (!skeleton_) return;
    for (std::size_t i = 0; i < clips_->size(); ++i)
        if ((*clips_)[i].name == clip) {
            overlay_ = static_cast<int>(i);
            overlayTime_ = 0.f;
            // The pose the overlay starts from: only its change from there is added.
            overlayStart_ = rest_;
            anim::sampleClip((*clips_)[i], 0.f, false, overlayStart_);
            return;
        }
    log().errorOnce("animator overlay " + source_ + "/" + std::string(clip),
                    "model \"" + source_ + "\" has no clip \"" + std::string(clip) +
                        "\" to play over its animation; nothing is played");
}

void Animator::poseJoints(AnimatorPose& pose) {
    const auto& clips = *clips_;
    auto sample = [&](std::vector<anim::JointPose>& out, int state, bool variant, float time) {
        // Starting from the rest pose means a state without a clip still yields a full set of
        // joints.
        out = rest_;
        const int c = clipOf(state, variant);
        if (c < 0) return;
        const bool loop = controller_->states()[static_cast<std::size_t>(state)].loop;
        anim::sampleClip(clips[static_cast<std::size_t>(c)], time, loop, out);
    };
    sample(pose_, state_, variant_, time_);
    if (fadeLeft_ > 0.f && previous_ >= 0) {
        // The state being left, faded out under the new one.
        sample(other_, previous_, previousVariant_, previousTime_);
        anim::blendPoses(other_, pose_, pose.weight);
        // The blend was written into other_; swapping makes it the current pose without copying
        // and keeps both buffers for the next frame.
        pose_.swap(other_);
    }
    if (overlay_ >= 0) {
        other_ = rest_;
        anim::sampleClip(clips[static_cast<std::size_t>(overlay_)], overlayTime_, false, other_);
        for (std::size_t j = 0; j < pose_.size(); ++j) {
            // The inverse of the start rotation times the present one is the turn since the
            // overlay began, applied in the joint's own frame. Translation works alike: start 1.0,
            // now 1.2 and a pose at 3.0 give 3.2. At overlay time 0 nothing is added.
            pose_[j].rotation = glm::normalize(
                pose_[j].rotation * (glm::inverse(overlayStart_[j].rotation) * other_[j].rotation));
            pose_[j].translation += other_[j].translation - overlayStart_[j].translation;
        }
    }
    // A view of pose_, not a copy: what the hook changes here is what the skinning matrices are
    // made from.
    pose.joints = pose_;
}

void Animator::onEnable() {
    restart();
    AnimatorSystem::of(engine()).add(*this);
}

void Animator::onDisable() { AnimatorSystem::of(engine()).remove(*this); }

void Animator::unknownParameter(std::string_view name) const {
    std::string owner =
        controller_ ? "controller \"" + controller_->name() + "\"" : "no controller";
    // The key names the controller, not the object, so many objects sharing one controller log a
    // wrong name once between them.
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
    const float length = lengthOf(state_, variant_);
    return {s.name, time_ / length, length, s.loop};
}

bool Animator::isInState(std::string_view name) const {
    return controller_ && !controller_->states().empty() &&
           controller_->states()[static_cast<std::size_t>(state_)].name == name;
}

// `t` is the transition's index, which the resolved conditions share. An empty list holds, leaving
// the exit time alone to decide.
bool Animator::conditionsHold(std::size_t t) const {
    for (const auto& c : controller_->resolvedConditions()[t])
        if (values_[static_cast<std::size_t>(c.parameter)] != c.value) return false;
    return true;
}

float Animator::phaseOf(int state, float time, bool variant) const {
    const auto& s = controller_->states()[static_cast<std::size_t>(state)];
    float n = time / lengthOf(state, variant);
    // With a length of 2 s, 2.5 s gives n = 1.25: phase 0.25 in a loop, 1 in a one-shot clip.
    return s.loop ? n - std::floor(n) : std::min(n, 1.f);
}

void Animator::advance(float dt) {
    if (!controller_ || controller_->states().empty()) return;
    const auto& states = controller_->states();
    const auto& transitions = controller_->transitions();

    // 1. The first transition whose conditions hold (and exit time, if any, has come).
    const float normalized = time_ / lengthOf(state_, variant_);
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const auto& t = transitions[i];
        // A transition from any state skips its own target; otherwise it would restart that state
        // every frame while its condition held.
        bool fromHere =
            t.from == state_ || (t.from == AnimatorController::kAnyState && t.to != state_);
        if (!fromHere || (t.exitTime >= 0.f && normalized < t.exitTime) || !conditionsHold(i))
            continue;
        // A transition may fire during a fade. The state being entered then becomes the one faded
        // out, and the older one drops out at once.
        previous_ = state_;
        previousTime_ = time_;
        previousVariant_ = variant_;
        state_ = t.to;
        time_ = 0.f;
        variant_ = false;
        fadeLength_ = fadeLeft_ = t.duration;
        break;
    }

    // 2. Time moves on in the current state and in the one being faded out.
    const float step = std::max(dt * speed, 0.f);
    const float before = time_;
    time_ += step;
    if (fadeLeft_ > 0.f) {
        previousTime_ += step;
        // Runs in the frame the transition fires too: a 0.25 s fade with a 0.05 s step has 0.2 s
        // left and a weight of 0.2 in its first pose.
        fadeLeft_ = std::max(0.f, fadeLeft_ - step);
    }
    if (overlay_ >= 0) {
        overlayTime_ += step;
        if (overlayTime_ >= (*clips_)[static_cast<std::size_t>(overlay_)].length) overlay_ = -1;
    }

    // 3. At the end of a loop a state with a variant may play it for one
    // loop (or go back from it), cross-fading as a transition does.
    const auto& st = states[static_cast<std::size_t>(state_)];
    const float length = lengthOf(state_, variant_);
    // The size check comes first because variantClips_ is empty when no clips are bound. A loop
    // has ended when the whole count changes: at length 2 s, going from 1.98 to 2.02 takes the
    // floor from 0 to 1.
    if (st.loop && variantClips_.size() > static_cast<std::size_t>(state_) &&
        variantClips_[static_cast<std::size_t>(state_)] >= 0 &&
        std::floor(before / length) != std::floor(time_ / length)) {
        // A linear congruential step with unsigned wrap-around, so the same seed repeats the same
        // choices.
        draw_ = draw_ * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1, so a
        // chance of 0 never hits and a chance of 1 always does.
        const float dice = static_cast<float>(draw_ >> 8) / 16777216.f;
        // After a variant loop this is false whatever the dice say, so the variant never plays
        // twice running.
        const bool next = !variant_ && dice < st.variantChance;
        if (next != variant_) {
            previous_ = state_;
            previousTime_ = time_;
            previousVariant_ = variant_;
            variant_ = next;
            time_ = 0.f;
            // A quarter of the loop that just ended, capped: 1 s fades over 0.25 s, 3 s over 0.4
            // s.
            fadeLength_ = fadeLeft_ = std::min(0.4f, 0.25f * length);
        }
    }

    // 4. The pose: the clips' joints, then the content's hook.
    if (!hook_ && !skeleton_) return;
    AnimatorPose pose;
    pose.state = states[static_cast<std::size_t>(state_)].name;
    pose.stateIndex = state_;
    pose.phase = phaseOf(state_, time_, variant_);
    if (fadeLeft_ > 0.f && previous_ >= 0) {
        pose.previousState = states[static_cast<std::size_t>(previous_)].name;
        pose.previousIndex = previous_;
        pose.previousPhase = phaseOf(previous_, previousTime_, previousVariant_);
        // With 0.1 s left of a 0.4 s fade the current state weighs 0.75.
        pose.weight = fadeLength_ > 0.f ? 1.f - fadeLeft_ / fadeLength_ : 1.f;
    }
    // Joints must be posed before the hook, which may change them, and the matrices come last so
    // that they include its changes.
    if (skeleton_) poseJoints(pose);
    if (hook_) hook_(pose);

    // 5. The matrices the renderers skin with.
    if (skeleton_) anim::skinningMatrices(*skeleton_, pose_, *skin_);
}

}  // namespace tq
