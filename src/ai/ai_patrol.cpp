// Stand watch, patrol, ordered moves and the use action. Both loops open
// every pass the same way (the common start): a hunter goes back to its
// spawn sequence, the range follows recent damage, collisions with the
// player's body go off once, the agent looks, and a seen or heard target
// hands over to the attack loop; otherwise the roster picks a target.
#include <cstddef>

#include "ai/ai.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/waypoint_route.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace tq {

namespace {
constexpr double kPassSeconds = 0.3;          // between passes of either loop
constexpr float kDamagedRangeFactor = 6.f;   // sight and chase reach after a hit
constexpr double kDamagedSeconds = 6.0;
constexpr double kFollowerRunsOnSeconds = 2.0;
constexpr double kQuickUseSeconds = 0.5;     // uses closer than this are one order, or a joke
constexpr float kTurnToPlayerSpeed = 10.f;
constexpr float kTurnToPlayerSeconds = 2.f;
}  // namespace

// ------------------------------------------------------------ the common start

void AI::beginPass() {
    const double now = time().time;
    // 2. A wounded animal sees and chases six times as far for a while.
    attackRangeAmt = now < attackedTime + kDamagedSeconds ? kDamagedRangeFactor * attackRange
                                                          : attackRange;
    // 3. It never shoves the player: its colliders pass through the player's body.
    GameObject* player = playerObj;
    const PlayerMotor* motor = playerMotor;
    const Collider* body = motor ? static_cast<const Collider*>(motor->bodyCollider.get()) : nullptr;
    if (player && player->activeInHierarchy() && !collisionState && body) {
        PhysicsWorld& physics = PhysicsWorld::of(engine());
        for (const Ref<Collider>& c : colliders)
            if (const Collider* mine = c) physics.ignoreCollision(*mine, *body);
        collisionState = true;
    }
    // 4. Look.
    CanSeeTarget();
}

bool AI::engagementDue() const { return (target && targetVisible) || heardPlayer || heardTarget; }

void AI::chooseTarget() {
    if (NpcRoster* roster = NpcRosterComponent)
        roster->ChooseTarget(gameObject(), *this, transform().position(), attackRangeAmt, factionNum);
}

// ------------------------------------------------------------ moving

void AI::TravelToPoint(const Vec3& position) {
    if (!attackFinished) return;
    NavAgent* nav = agent;
    if (!nav) return;
    nav->setDestination(position);
    nav->isStopped = false;
    nav->speed = speedAmt;
    SetSpeed(speedAmt);
}

void AI::stopStep() {
    speedAmt = 0.f;
    if (NavAgent* nav = agent) nav->isStopped = true;
    SetSpeed(0.f);
    if (attackFinished && attackTime < time().time) setLocomotion(true, false, false);
}

void AI::followStep(bool initializeAnim) {
    GameObject* player = playerTransform;
    if (!player) {
        stopStep();
        return;
    }
    const double now = time().time;
    const Vec3 at = player->transform().position();
    const float d = glm::length(at - transform().position());
    if (d <= pickNextDestDist) {
        stopStep();
        return;
    }
    // Far behind: run; near again: keep running for a moment, then walk.
    if (d > 2.f * pickNextDestDist) {
        speedAmt = runSpeed;
        lastRunTime = static_cast<float>(now);
    } else if (lastRunTime + kFollowerRunsOnSeconds < now) {
        speedAmt = walkSpeed;
    }
    if (initializeAnim) InitializeAnim();
    TravelToPoint(at);
}

// ------------------------------------------------------------ stand watch

Sequence AI::StandWatch() {
    for (;;) {
        // 1. The common start; a hunter with no player to hunt stays here.
        if (huntPlayer && playerTransform) {
            startSequence(SpawnNPC());
            co_return;
        }
        beginPass();
        if (engagementDue())
            co_await AttackTarget();
        else
            chooseTarget();

        // 2. Movement, once a strike's settling time is over.
        if (attackTime < time().time) {
            if (!followPlayer || orderedMove) {
                const float d = glm::length(startPosition - transform().position());
                if (d > pickNextDestDist) {
                    speedAmt = orderedMove ? runSpeed : walkSpeed;
                    InitializeAnim();
                    TravelToPoint(startPosition);
                } else {
                    stopStep();
                }
            } else {
                followStep(true);
            }
        }

        // 3. Next pass.
        if (animInit)
            co_await nextFrame();
        else
            co_await wait(kPassSeconds);
    }
}

// ------------------------------------------------------------ patrol

int AI::waypointIndex(const GameObject* waypoint) const {
    const WaypointRoute* route = waypointRoute;
    if (!route || !waypoint) return -1;
    for (std::size_t i = 0; i < route->wayPoints.size(); ++i)
        if (route->wayPoints[i].get() == waypoint) return static_cast<int>(i);
    return -1;
}

Sequence AI::Patrol() {
    for (;;) {
        // 1. A hunter goes back to its spawn sequence (if it has a player).
        if (huntPlayer && playerTransform) {
            startSequence(SpawnNPC());
            co_return;
        }
        // 2. Nothing to walk: stand watch instead.
        WaypointRoute* route = waypointRoute;
        GameObject* current = curWayPoint;
        if (!current || !route) {
            startSequence(StandWatch());
            co_return;
        }
        // 3. The waypoint, read once for the pass; the next one once reached.
        const Vec3 W = current->transform().position();
        const float d = glm::length(W - transform().position());
        const int n = waypointIndex(current);
        const int last = static_cast<int>(route->count()) - 1;
        const bool atLastOfOnce = patrolOnce && n == last;
        if ((atLastOfOnce || route->count() == 1) && d < pickNextDestDist) {
            // The route is done: stand watch on its end.
            startPosition = W;
            speedAmt = 0.f;
            startSequence(StandWatch());
            co_return;
        }
        if (!atLastOfOnce && d < pickNextDestDist) {
            curWayPoint = PickNextWaypoint(current, n);
            if (spawned) walkOnPatrol = true;
        }

        // 4. Steps 2 to 6 of the common start; after an engagement, only wait.
        beginPass();
        if (engagementDue()) {
            co_await AttackTarget();
            co_await wait(kPassSeconds);
            continue;
        }
        chooseTarget();

        // 5. Movement, once a strike's settling time is over.
        if (attackTime < time().time) {
            if (orderedMove == followPlayer) {
                speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
                TravelToPoint(W);
            } else if (followPlayer) {
                followStep(false);
            } else {
                // An ordered move leads off the route, to stand watch where it ends.
                const float toStand = glm::length(startPosition - transform().position());
                if (toStand <= pickNextDestDist) {
                    stopStep();
                    startSequence(StandWatch());
                    co_return;
                }
                speedAmt = runSpeed;
                TravelToPoint(startPosition);
            }
        }

        // 6. Next pass.
        co_await wait(kPassSeconds);
    }
}

GameObject* AI::PickNextWaypoint(GameObject* /*currentWaypoint*/, int curWaypointNumber) {
    const WaypointRoute* route = waypointRoute;
    if (!route) return nullptr;
    const int n = curWaypointNumber;
    const int c = static_cast<int>(route->count());
    // Back and forth along the route.
    if (countBackwards) {
        if (n > 0) return route->waypoint(n - 1);
        countBackwards = false;
        return route->waypoint(1);
    }
    if (n < c - 1) return route->waypoint(n + 1);
    countBackwards = true;
    return route->waypoint(n - 1);
}

// ------------------------------------------------------------ the use action

void AI::playOnVoice(const audio::ClipPtr& clip) {
    audio::AudioSource* voice = vocalFx;
    if (!voice || !clip) return;
    voice->clip = clip;
    voice->pitch = random().range(0.94f, 1.f);
    voice->spatialBlend = 1.f;
    voice->play();
}

void AI::playOnVoice(const audio::ClipPtr& clip, float volume) {
    audio::AudioSource* voice = vocalFx;
    if (!voice || !clip) return;
    voice->volume = volume;
    playOnVoice(clip);
}

void AI::CommandNPC() {
    const double now = time().time;
    // 1. Follow or stay, for a friendly animal that obeys, once per quick burst of uses.
    if (factionNum == 1 && followOnUse && now > commandedTime + kQuickUseSeconds) {
        cancelRotate = false;
        orderedMove = false;
        commandedTime = static_cast<float>(now);
        if (attackFinished && !turning)
            if (GameObject* player = playerTransform)
                startSequence(RotateTowards(player->transform().position(), kTurnToPlayerSpeed,
                                            kTurnToPlayerSeconds, false));
        const bool jokeOn = jokeFx && !(jokePlaying + jokeFx->length() < now);
        const audio::ClipPtr& first = followPlayer ? stayFx1 : followFx1;
        const audio::ClipPtr& second = followPlayer ? stayFx2 : followFx2;
        if ((first || second) && !jokeOn) playOnVoice(random().value() > 0.5f ? first : second);
        if (followPlayer) {
            startPosition = transform().position();
            followPlayer = false;
        } else {
            followPlayer = true;
        }
    }
    // 2. The joke, after many quick uses in a row.
    if (jokeFx && factionNum == 1 && followOnUse) {
        if (jokeCount == 0) talkedTime = static_cast<float>(now);
        if (now < talkedTime + kQuickUseSeconds) {
            talkedTime = static_cast<float>(now);
            ++jokeCount;
            if (jokeCount > jokeActivate) {
                const audio::ClipPtr& joke =
                    jokeFx2 ? (random().value() > 0.5f ? jokeFx : jokeFx2) : jokeFx;
                playOnVoice(joke);
                jokePlaying = static_cast<float>(now);
                jokeCount = 0;
            }
        } else {
            jokeCount = 0;
        }
    }
}

}  // namespace tq
