// Perception: whether the agent sees or hears its target (CanSeeTarget), and
// the chase to where the target now is (SearchTarget). The choice of target
// is the roster's (NpcRoster::ChooseTarget).
//
// Three points: the agent's eye E, the player's eye P (measured along the
// agent's own up), and the target's eye T.
#include <cmath>

#include "ai/ai.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace tq {

namespace {
// Behind the agent: the cosine of about 116.7 degrees off its facing.
constexpr float kBlindSpotDot = -0.45f;
// Leaning switches the target to the head only beyond this distance, metres.
constexpr float kLeanNearDistance = 2.f;
constexpr float kLeanThreshold = 0.1f;
}  // namespace

// ------------------------------------------------------------ points and targets

Vec3 AI::eyeE() const { return transform().position() + upVec * eyeHeight; }

float AI::playerBodyHeight() const {
    const PlayerMotor* motor = playerMotor;
    const CapsuleCollider* body = motor ? motor->bodyCollider.get() : nullptr;
    return body ? body->height() : 0.f;
}

Vec3 AI::playerEyeP() const {
    const GameObject* player = playerTransform;
    if (!player) return Vec3(0.f);
    return player->transform().position() + upVec * (0.25f * playerBodyHeight());
}

Vec3 AI::targetEyeT() const {
    const GameObject* t = target;
    if (!t) return Vec3(0.f);
    return t->transform().position() + t->transform().up() * targetEyeHeight;
}

bool AI::targetIsPlayer() const {
    return target && target == playerTransform;
}

bool AI::targetIsLeanPivot() const {
    const PlayerMotor* motor = playerMotor;
    return target && motor && motor->leanPivot && target == motor->leanPivot;
}

void AI::targetThePlayer() {
    target = playerTransform;
    targetEyeHeight = 0.25f * playerBodyHeight();
}

bool AI::belongsTo(const Transform& t, const GameObject& owner) const {
    return &t == &owner.transform() || t.isChildOf(owner.transform());
}

// ------------------------------------------------------------ sight and hearing

void AI::CanSeeTarget() {
    const double now = time().time;

    // 1. Settling: the first second after the spawn changes nothing.
    if (now < spawnTime + 1.0) return;

    // 2. A target that went away.
    NpcAgent* targetAgent = TargetAIComponent;
    if ((targetAgent && !targetAgent->isActiveAndEnabled()) ||
        (target && !target->activeInHierarchy())) {
        target = nullptr;
        TargetAIComponent = nullptr;
        heardTarget = false;
        targetVisible = false;
        return;
    }

    // 3. The player's noise and lean (for a friendly agent only once the
    // player has hurt it).
    PlayerMotor* motor = playerMotor;
    if ((factionNum != 1 || playerAttacked) && motor && motor->bodyCollider) {
        const float d = glm::length(eyeE() - playerEyeP());

        // 3.1 The player's weapon, heard.
        if (!heardPlayer && !huntPlayer) {
            WeaponRack* rack = WeaponRackComponent;
            WeaponState* weapon = rack ? rack->currentWeaponState.get() : nullptr;
            const bool listening = !target || targetIsPlayer() || targetIsLeanPivot();
            if (now > motor->lastDropTime + 2.5 && d < listenRange && listening && weapon) {
                WeaponStateComponent = weapon;
                if (now < weapon->lastShotStartTime + 2.0 && !weapon->isSilent) {
                    if (targetIsLeanPivot()) {
                        targetEyeHeight = 0.f;
                        pursueTarget = true;
                    } else {
                        targetThePlayer();
                    }
                    heardPlayer = true;
                    timeout = static_cast<float>(now + 6.0);
                    return;
                }
            }
        }

        // 3.2 A hunter always has the player.
        if (huntPlayer) targetThePlayer();

        // 3.3 A player leaning out from cover is seen by the head.
        if (d < attackRangeAmt) {
            const float lean = std::fabs(motor->leanAmount);
            if (d > kLeanNearDistance && lean > kLeanThreshold && targetIsPlayer() &&
                (now < attackedTime + 6.0 || heardPlayer) && motor->leanPivot) {
                targetEyeHeight = 0.f;
                target = motor->leanPivot;
            }
            if ((d < kLeanNearDistance || lean < kLeanThreshold) && targetIsLeanPivot())
                targetThePlayer();
        }
    }

    // 4. Sight, of the player, its head or a live agent.
    targetAgent = TargetAIComponent;
    const bool agentTarget = targetAgent && targetAgent->isActiveAndEnabled() && target;
    if (!targetIsPlayer() && !targetIsLeanPivot() && !agentTarget) {
        targetVisible = false;
        return;
    }

    // 4.1 Eye to eye.
    const Vec3 E = eyeE();
    const Vec3 T = targetEyeT();
    targetPos = T;
    targetDistance = glm::length(E - T);
    targetDirection = targetDistance > 0.00001f ? (T - E) / targetDistance : Vec3(0.f);

    // 4.2 Too far.
    if (attackRangeAmt < targetDistance) {
        targetVisible = false;
        sightBlocked = true;
        return;
    }

    // 4.3 Everything on the line; trigger volumes never block it.
    PhysicsWorld::of(engine()).raycastAll(E, targetDirection, hits, targetDistance, searchMask,
                                          TriggerHits::Ignore);
    sightBlocked = false;

    // 4.4 The blind spot behind, unless alarmed or the player makes noise.
    const bool sprinting = motor && motor->isSprinting;
    if (!huntPlayer && timeout < now && attackedTime + 6.0 < now && targetIsPlayer() &&
        !heardPlayer && !sprinting) {
        if (glm::dot(targetDirection, transform().forward()) < kBlindSpotDot) {
            sightBlocked = true;
            playerIsBehind = true;
            targetVisible = false;
            return;
        }
    }

    // 4.5 The hits in the order the query gives them. A hit on the target
    // does not end the scan: the query does not sort its hits, and the
    // physics world reports moving bodies (the player, animals) before
    // static ones, so stopping there would let rocks, trees and terrain
    // between the two go unseen. Any hit on something else on the line
    // blocks; the first hit on the target is kept.
    playerIsBehind = false;
    bool targetHit = false;
    const GameObject* targetObject = target;
    const Collider* playerBody = motor ? static_cast<const Collider*>(motor->bodyCollider.get()) : nullptr;
    const Collider* playerHead = motor ? static_cast<const Collider*>(motor->leanCollider.get()) : nullptr;
    const bool friendlyToPlayer = factionNum == 1 && !playerAttacked;
    for (const RaycastHit& hit : hits) {
        const Transform* t = hit.transform();
        if (!t) continue;  // gone since the query
        const bool onTarget = targetObject && belongsTo(*t, *targetObject);
        if (!onTarget && !belongsTo(*t, gameObject())) {
            sightBlocked = true;
            break;
        }
        const Collider* c = hit.collider;
        if (friendlyToPlayer && c && (c == playerBody || c == playerHead)) {
            sightBlocked = true;
            break;
        }
        if (onTarget && !targetHit) {
            attackHit = hit;
            targetHit = true;
        }
    }

    // 4.6 A clear view (also when the ray hit nothing).
    if (!sightBlocked) {
        targetVisible = true;
        pursueTarget = targetIsLeanPivot();
        return;
    }

    // 4.7 Blocked: a target agent that just struck nearby is heard.
    targetAgent = TargetAIComponent;
    if (targetAgent && !huntPlayer && targetAgent->attackTime > now &&
        glm::length(targetAgent->transform().position() - transform().position()) < listenRange) {
        heardTarget = true;
        timeout = static_cast<float>(now + 6.0);
    }
    targetVisible = false;
}

// ------------------------------------------------------------ chase

void AI::SearchTarget(const Vec3& /*position*/) {
    // 1. Not while striking.
    if (!attackFinished) return;
    // 2. Nothing left to chase.
    NpcAgent* targetAgent = TargetAIComponent;
    const bool liveAgent = targetAgent && targetAgent->isActiveAndEnabled();
    if (!targetIsPlayer() && !targetIsLeanPivot() && !liveAgent) {
        damaged = false;
        timeout = 0.f;
        return;
    }
    // 3. A hunter's chase is its attack loop's.
    if (huntPlayer) return;
    // 4. Run to where it is now.
    GameObject* t = target;
    if (!t) return;
    speedAmt = runSpeed;
    TravelToPoint(t->transform().position());
}

}  // namespace tq
