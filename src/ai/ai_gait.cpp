// Gait: the travel speed as the animator's locomotion state and the footstep
// interval, the footstep loop, and the model's yaw offset between standing
// and moving.
#include <cmath>
#include <cstddef>

#include "ai/ai.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/nav/nav_agent.h"

namespace tq {

namespace {
// The model turns between its idle and moving offsets this fast.
constexpr float kYawDegreesPerSecond = 180.f;
}  // namespace

void AI::setLocomotion(bool idle, bool walk, bool run) {
    Animator* anim = AnimatorComponent;
    if (!anim) return;
    anim->setBool("Run", run);
    anim->setBool("Idle", idle);
    anim->setBool("Walk", walk);
}

void AI::SetSpeed(float speed) {
    const NavAgent* nav = agent;
    const bool hasPath = nav && nav->hasPath();
    // 1. Faster than a walk, on a path: run.
    if (speed > walkSpeed && hasPath) {
        setLocomotion(false, false, true);
        stepInterval = runStepTime;
        return;
    }
    // 2. Moving on a path: walk.
    if (speed > 0.f && hasPath) {
        setLocomotion(false, true, false);
        stepInterval = walkStepTime;
        return;
    }
    // 3. Standing; idle only once no strike is under way or settling.
    stepInterval = -1.f;
    if (attackFinished && attackTime < time().time) setLocomotion(true, false, false);
}

Sequence AI::PlayFootSteps() {
    for (;;) {
        // 1. A footstep while walking or running.
        if (!footSteps.empty() && stepInterval > 0.f) {
            if (audio::AudioSource* fx = footstepsFx) {
                fx->pitch = 1.f;
                fx->volume = footStepVol;
                const int last = static_cast<int>(footSteps.size()) - 1;
                fx->clip = footSteps[static_cast<std::size_t>(random().range(0, last))];
                fx->play();
            }
        }
        // 2. The next one after the interval; standing polls every frame.
        if (stepInterval > 0.f)
            co_await wait(stepInterval);
        else
            co_await nextFrame();
    }
}

Sequence AI::UpdateModelYaw() {
    for (;;) {
        // 1. The offset for the current gait.
        const float targetYaw = stepInterval > 0.f ? movingYaw : idleYaw;
        // 2. Toward it at a bounded rate, landing on it exactly.
        const float step = kYawDegreesPerSecond * time().deltaTime;
        if (std::fabs(targetYaw - yawAmt) <= step)
            yawAmt = targetYaw;
        else
            yawAmt += targetYaw > yawAmt ? step : -step;
        // 3. The model node is a pure yaw.
        if (GameObject* model = objectWithAnims)
            model->transform().setLocalRotation(math::euler(0.f, yawAmt, 0.f));
        co_await nextFrame();
    }
}

}  // namespace tq
