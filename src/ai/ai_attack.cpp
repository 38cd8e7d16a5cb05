// Attack: the loop that taunts, chases, turns and strikes until the target
// is gone, out of reach or lost for six seconds; the attack sequence (wind-up,
// strike, pause); and the turn sequence that yaws the agent toward a point.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "ai/ai.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_motor.h"
#include "platform/nav/nav_agent.h"

namespace tq {

namespace {
constexpr double kSettlingSeconds = 1.0;  // after a scene load, each pass waits this first
constexpr double kLostSightSeconds = 6.0;  // keeps after an unseen target this long
constexpr double kPassSeconds = 0.3;
constexpr float kAttackTurnSpeed = 20.f;
constexpr float kAttackTurnSeconds = 2.f;
constexpr double kStrikeSettleSeconds = 2.0;  // no moving and no idle this long after a strike
constexpr float kShotPauseSpread = 0.75f;
constexpr float kVoicePitchLow = 0.94f;
constexpr float kNoDirection = 1e-15f;

const audio::ClipPtr& anyOf(Random& random, const std::vector<audio::ClipPtr>& clips) {
    const int last = static_cast<int>(clips.size()) - 1;
    return clips[static_cast<std::size_t>(random.range(0, last))];
}
}  // namespace

// ------------------------------------------------------------ attack loop

bool AI::attackTargetGone() const {
    const NpcAgent* targetAgent = TargetAIComponent;
    return !target || (targetAgent && !targetAgent->isActiveAndEnabled() && !huntPlayer);
}

void AI::tauntAndAlert() {
    const double now = time().time;
    // 3. A taunt now and then, once the alert has been given (or there is none).
    if (now > lastTauntTime + tauntDelay && random().value() < tauntChance &&
        (alertTaunt || alertSnds.empty()) && !tauntSnds.empty()) {
        playOnVoice(anyOf(random(), tauntSnds), tauntVol);
        lastTauntTime = static_cast<float>(now);
    }
    // 4. The alert, once per engagement.
    if (!alertTaunt && !alertSnds.empty()) {
        playOnVoice(anyOf(random(), alertSnds), alertVol);
        lastTauntTime = static_cast<float>(now);
        alertTaunt = true;
    }
}

bool AI::chase(float dist) {
    if (huntPlayer) {
        InitializeAnim();
        target = playerTransform;
        speedAmt = runSpeed;
        if (GameObject* player = playerTransform) TravelToPoint(player->transform().position());
        return true;
    }
    const Vec3 here = transform().position();
    if (heardPlayer && (targetIsPlayer() || targetIsLeanPivot())) {
        InitializeAnim();
        speedAmt = runSpeed;
        SearchTarget(here);
    }
    if (heardTarget) {
        InitializeAnim();
        speedAmt = runSpeed;
        SearchTarget(here);
    }
    if (dist > attackRangeAmt) {
        target = nullptr;
        speedAmt = walkSpeed;
        return false;
    }
    return true;
}

void AI::haltForAttack() {
    speedAmt = 0.f;
    SetSpeed(0.f);
    if (NavAgent* nav = agent) nav->isStopped = true;
}

Vec3 AI::leanPivotPosition() const {
    const PlayerMotor* motor = playerMotor;
    const GameObject* pivot = motor ? motor->leanPivot.get() : nullptr;
    return pivot ? pivot->transform().position() : lastVisibleTargetPosition;
}

float AI::facingErrorTo(const Vec3& point) const {
    const Transform& t = transform();
    const Vec3 eye = t.position() + t.up() * eyeHeight;
    Vec3 toward = point - eye;
    toward.y = 0.f;
    const Vec3 forward = t.forward();
    const float lengths = glm::length(forward) * glm::length(toward);
    if (lengths < kNoDirection) return 0.f;
    const float cosine = std::clamp(glm::dot(forward, toward) / lengths, -1.f, 1.f);
    return glm::degrees(std::acos(cosine));
}

Sequence AI::AttackTarget() {
    // What the last pass aimed at: a target that turns null while this still
    // held it was destroyed, not dropped.
    Ref<GameObject> engaged = target;
    for (;;) {
        // 1. Right after a scene load, let everything settle first.
        if (time().timeSinceLevelLoad < kSettlingSeconds) co_await wait(kSettlingSeconds);

        // 2. The target is gone.
        if (attackTargetGone()) {
            if (!target && engaged.expired())
                log().info("AI: \"" + gameObject().name() +
                           "\" lost its target, destroyed during the attack; it stops attacking");
            TargetAIComponent = nullptr;
            timeout = 0.f;
            heardPlayer = false;
            heardTarget = false;
            damaged = false;
            co_return;
        }

        // 3, 4. Voice.
        tauntAndAlert();

        // 5. How far, position to position.
        const float dist = glm::length(transform().position() - target->transform().position());

        // 6. Chase; out of range ends the engagement.
        if (!chase(dist)) co_return;

        // 7. Where to aim.
        if (pursueTarget)
            lastVisibleTargetPosition = leanPivotPosition();
        else if (GameObject* t = target)
            lastVisibleTargetPosition = t->transform().position() + t->transform().up() * targetEyeHeight;

        // 8. Look.
        CanSeeTarget();
        const double now = time().time;

        if (targetVisible) {
            // 9.1 Seen: keep at it for another six seconds.
            timeout = static_cast<float>(now + kLostSightSeconds);
            // 9.2 In reach: turn to it and stand; else run after it.
            if (dist <= shootRange) {
                if (!turning)
                    startSequence(RotateTowards(lastVisibleTargetPosition, kAttackTurnSpeed,
                                                kAttackTurnSeconds, true));
                speedAmt = 0.f;
                SetSpeed(0.f);
                if (NavAgent* nav = agent) nav->speed = 0.f;
            } else if (!huntPlayer) {
                SearchTarget(lastVisibleTargetPosition);
            }
            // 9.3 The next travel order runs.
            InitializeAnim();
            speedAmt = runSpeed;
            // 9.4, 9.5 Close and straight ahead: strike, or hold still while a strike runs.
            const float angle = facingErrorTo(lastVisibleTargetPosition);
            if (dist < shootRange && angle < shootAngle) {
                if (attackFinished)
                    co_await Shoot();
                else
                    haltForAttack();
            }
        } else if (!huntPlayer && attackFinished) {
            // 10. Unseen: give up once the timeout has passed, else keep searching.
            if (timeout <= now) {
                heardPlayer = false;
                heardTarget = false;
                alertTaunt = false;
                haltForAttack();
                target = nullptr;
                co_return;
            }
            InitializeAnim();
            speedAmt = runSpeed;
            SetSpeed(runSpeed);
            SearchTarget(lastVisibleTargetPosition);
        }

        // 11. Next pass.
        engaged = target;
        if (animInit)
            co_await nextFrame();
        else
            co_await wait(kPassSeconds);
    }
}

// ------------------------------------------------------------ attack sequence

Sequence AI::Shoot() {
    // 1. Stand and wind up.
    speedAmt = 0.f;
    attackFinished = false;
    SetSpeed(0.f);
    if (NavAgent* nav = agent) nav->isStopped = true;
    if (Animator* anim = AnimatorComponent) {
        anim->setBool("Idle", false);
        anim->setBool("Walk", false);
        anim->setBool("Run", false);
        anim->setBool("Attacking", true);
    }
    // 2. The wind-up.
    co_await wait(delayShootTime);
    // 3. The strike.
    if (NpcWeapon* weapon = NpcWeaponComponent) weapon->Fire();
    if (cancelAttackTaunt)
        if (audio::AudioSource* voice = vocalFx) voice->stop();
    attackTime = static_cast<float>(time().time + kStrikeSettleSeconds);
    // 4. The pause after it.
    co_await wait(delayShootTime + random().range(shotDuration, shotDuration + kShotPauseSpread));
    // 5. Done.
    attackFinished = true;
    if (Animator* anim = AnimatorComponent) anim->setBool("Attacking", false);
}

// ------------------------------------------------------------ turn sequence

Sequence AI::RotateTowards(Vec3 position, float rotationSpeed, float turnTimer, bool attacking) {
    // 1. Stand still to turn.
    const double turnStart = time().time;
    SetSpeed(0.f);
    if (NavAgent* nav = agent) nav->isStopped = true;
    // 2. Each frame until the time is up or an order cancels it.
    while (time().time < turnStart + turnTimer && !cancelRotate) {
        turning = true;
        // 2.2 What to face.
        const NpcAgent* targetAgent = TargetAIComponent;
        if (pursueTarget) {
            position = leanPivotPosition();
        } else if (GameObject* t = target;
                   t && attacking &&
                   (targetIsPlayer() || (targetAgent && targetAgent->isActiveAndEnabled()))) {
            lastVisibleTargetPosition = t->transform().position() + t->transform().up() * targetEyeHeight;
        } else {
            lastVisibleTargetPosition = position;
        }
        // 2.3 Straight along an axis there is nothing to turn by.
        const Vec3 here = transform().position();
        const float dx = lastVisibleTargetPosition.x - here.x;
        const float dz = lastVisibleTargetPosition.z - here.z;
        if (dx == 0.f || dz == 0.f) break;
        // 2.4 Part of the way, yaw only.
        const Quat facing = math::lookRotation(Vec3(dx, 0.f, dz), math::kUp);
        const Quat turned = math::slerp(transform().rotation(), facing,
                                        std::min(rotationSpeed * time().deltaTime, 1.f));
        transform().setRotation(math::euler(0.f, math::eulerAngles(turned).y, 0.f));
        // 2.5 Next frame.
        co_await nextFrame();
    }
    // 3. Done.
    turning = false;
    cancelRotate = false;
}

}  // namespace tq
