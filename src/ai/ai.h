#pragma once
// The animal agent: one per animal (or any other non-player character). It
// stands watch or walks a waypoint route, notices the player and other
// agents by sight and hearing, turns on its target and strikes it through
// its NpcWeapon, and drives its animator, footsteps and model yaw.
//
// It derives from the kit's NpcAgent and uses the fields the kit already
// declares, so the kit's damage receiver, roster, spawn points, guide
// triggers and animal weapon read the same values the agent writes. Fields
// below follow the agent's one declaration order; where the kit holds one,
// its place is marked "(NpcAgent)".
//
// Life cycle on the engine: every enabling is onEnable (links, two audio
// sources, spawn sequence unless spawned); creation is onStart (the roster
// entry and the random removal), which the engine runs after the first
// enabling. A spawn point runs its factory inside an engine batch and sets
// `spawned` before the batch closes, so the agent's own enabling starts no
// spawn sequence and the spawn point's is the only one.
//
// Chapters, one file each:
//   ai.cpp            model, enabling, creation, spawn sequence, orders, gizmos
//   ai_perception.cpp CanSeeTarget, SearchTarget (ChooseTarget is the roster's)
//   ai_patrol.cpp     StandWatch, Patrol, TravelToPoint, PickNextWaypoint, CommandNPC
//   ai_attack.cpp     AttackTarget, Shoot, RotateTowards
//   ai_gait.cpp       SetSpeed, PlayFootSteps, UpdateModelYaw
//
// All times are game seconds; distances metres; angles degrees.

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/kit/npc_agent.h"
#include "platform/physics/physics_types.h"

namespace tq {

class CameraControl;
class Collider;
class PlayerMotor;
class WeaponState;

class AI : public NpcAgent {
public:
    // ---------------------------------------------------------------- fields
    // (NpcAgent) spawned: set by the spawn point that made it
    // (NpcAgent) playerObj: the player's body object
    Ref<GameObject> playerTransform;  // the player's body object, as a transform
    // (NpcAgent) NPCMgrObj: the object named "NPC Manager"
    Ref<GameObject> weaponObj;        // unused
    // (NpcAgent) playerMotor: the player's movement body
    // (NpcAgent) NpcWeaponComponent, WeaponRackComponent
private:
    Ref<WeaponState> WeaponStateComponent;  // the weapon in hand, refreshed by hearing
public:
    Ref<DamageReceiver> TargetDamageReceiverComponent;  // unused
    // (NpcAgent) DamageReceiverComponent, SpawnPointComponent, NpcRosterComponent,
    //            TargetAIComponent, agent
    std::vector<Ref<Collider>> colliders;  // own and children's, switched off against the player
private:
    bool collisionState = false;  // collisions with the player's body are off
public:
    Ref<Component> AnimationComponent;  // unused (no legacy animation here)
    // (NpcAgent) AnimatorComponent
private:
    float animSpeed = 0.f;  // unused
public:
    bool recycleNpcObjOnDeath = false;  // unused by the agent
    // (NpcAgent) objectWithAnims, randomSpawnChance, runSpeed, walkSpeed
    float walkAnimSpeed = 1.f;  // unused: playback speed is not scaled
    float runAnimSpeed = 1.f;   // unused
private:
    float speedAmt = 1.f;     // speed of the next travel order, metres per second
    float lastRunTime = 0.f;  // when a follower last chose to run
public:
    float idleYaw = 0.f;    // model yaw offset while standing, degrees
    float movingYaw = 0.f;  // model yaw offset while moving, degrees
private:
    float yawAmt = 0.f;  // current model yaw offset, degrees
public:
    // (NpcAgent) factionNum, ignoreFriendlyFire, playerAttacked, attackedTime, myTransform
private:
    Vec3 upVec{0.f};  // world up, set on enabling; raises the eye point
public:
    // (NpcAgent) huntPlayer, patrolOnce, walkOnPatrol
private:
    Ref<GameObject> curWayPoint;  // waypoint headed for
public:
    // (NpcAgent) waypointRoute, firstWaypoint (one-based), standWatch, followPlayer,
    //            followOnUse, leadPlayer, orderedMove
    bool playerFollow = false;  // unused
private:
    bool animInit = false;         // one-frame passes while raised
    bool animInitialized = false;  // the first InitializeAnim has run
    float commandedTime = 0.f;     // last accepted use action
    float talkedTime = 0.f;        // last use counted toward the joke
    bool countBackwards = false;   // walking the route backwards
public:
    // (NpcAgent) pickNextDestDist, startPosition (the stand position), spawnTime,
    //            vocalVol, stayFx1/2, followFx1/2, moveToFx1/2
    audio::ClipPtr jokeFx, jokeFx2;  // after many quick uses
    int jokeActivate = 33;           // quick uses before the joke
private:
    float jokePlaying = 0.f;  // when the joke last started
    int jokeCount = 0;        // quick uses counted
public:
    std::vector<audio::ClipPtr> tauntSnds;  // while attacking
    bool cancelAttackTaunt = false;          // silence the voice when a strike lands
private:
    float lastTauntTime = 0.f;
public:
    float tauntDelay = 2.f;   // seconds between taunts at least
    float tauntChance = 0.5f;  // [0, 1]
    float tauntVol = 0.7f;
    std::vector<audio::ClipPtr> alertSnds;  // once per engagement
    float alertVol = 0.7f;
private:
    bool alertTaunt = false;  // this engagement's alert has played
public:
    // (NpcAgent) vocalFx: the voice, made on enabling
private:
    Ref<audio::AudioSource> footstepsFx;  // made on enabling
public:
    std::vector<audio::ClipPtr> footSteps;
    float footStepVol = 0.5f;
    float walkStepTime = 1.f;  // seconds between walking footsteps
    float runStepTime = 1.f;   // seconds between running footsteps
private:
    float stepInterval = 0.f;  // the gait: runStepTime, walkStepTime, or -1 standing
    float stepTime = 0.f;      // unused
public:
    // (NpcAgent) shootRange (attack reach), attackRange (sight and chase; 2048 for a hunter)
    float listenRange = 30.f;   // hearing, metres
    float shotDuration = 0.f;   // base of the pause after a strike, seconds
    float shootAnimSpeed = 1.f;  // unused
    float attackRangeAmt = 30.f;  // current sight and chase range, metres
    // (NpcAgent) sneakRangeMod: a crouching player is noticed this much nearer
private:
    float shootAngle = 3.f;  // strikes only this close to facing the target, degrees
public:
    float delayShootTime = 0.35f;  // wind-up, and part of the pause after, seconds
    float randShotDelay = 0.75f;   // unused
    // (NpcAgent) eyeHeight
    bool drawDebugGizmos = false;  // guide lines in the view
    // (NpcAgent) target, targetVisible
private:
    float lastVisibleTime = 0.f;  // unused
    Vec3 targetPos{0.f};          // target's eye point at the last sight test
public:
    float targetRadius = 0.f;  // unused
    // (NpcAgent) attackTime: two seconds after the last strike
private:
    bool attackFinished = true;  // false while an attack sequence runs
    // (NpcAgent) turning: a turn sequence is in progress
public:
    // (NpcAgent) cancelRotate, followed
private:
    float targetDistance = 0.f;     // eye to eye at the last sight test
    Vec3 targetDirection{0.f};      // unit, eye toward target at the last sight test
    std::vector<RaycastHit> hits;   // the last sight ray's
    bool sightBlocked = false;
public:
    bool playerIsBehind = false;
    // (NpcAgent) targetEyeHeight
private:
    bool pursueTarget = false;  // the target is the lean pivot: aim at it directly
public:
    // (NpcAgent) lastVisibleTargetPosition: where it turns to and its weapon aims
    float timeout = 0.f;  // keeps hunting an unseen target until then
    // (NpcAgent) heardPlayer: the player's weapon was heard
    bool heardTarget = false;  // the target agent was heard attacking
    // (NpcAgent) damaged
private:
    bool damagedState = false;  // unused
public:
    // (NpcAgent) lastDamageTime, searchMask (layers 0, 10, 11, 13, 20 from enabling)
    RaycastHit attackHit;  // the hit on the target at the last clear sight test

    // ------------------------------------------------------------ operations
    // Other components' calls.
    Sequence SpawnNPC() override;
    // Records an ordered move; the watch and patrol loops carry it out.
    void GoToPosition(const Vec3& position, bool runToPos) override;
    // The turn sequence; rotationSpeed is the slerp fraction per second.
    Sequence RotateTowards(Vec3 position, float rotationSpeed, float turnTimer,
                           bool attacking) override;
    void CommandNPC() override;
    // (NpcAgent) ChangeFaction(factionChange): target none, faction set

    // First call in the agent's life raises animInit; every later one lowers it.
    void InitializeAnim();

    // Perception.
    void CanSeeTarget();
    // Runs to the target's current position; the argument is not used.
    void SearchTarget(const Vec3& position);

    // Watch, patrol and ordered moves.
    Sequence StandWatch();
    Sequence Patrol();
    void TravelToPoint(const Vec3& position);
    // The waypoint after the one numbered curWaypointNumber (zero-based).
    GameObject* PickNextWaypoint(GameObject* currentWaypoint, int curWaypointNumber);

    // Attack.
    Sequence AttackTarget();
    Sequence Shoot();

    // Gait, footsteps and model yaw.
    void SetSpeed(float speed);
    Sequence PlayFootSteps();
    Sequence UpdateModelYaw();

    // --- read-only views for the debug overlay and tests
    float currentSpeedAmt() const { return speedAmt; }
    float currentStepInterval() const { return stepInterval; }
    float currentYaw() const { return yawAmt; }
    bool inOneFramePasses() const { return animInit; }
    bool isAttackFinished() const { return attackFinished; }
    bool isSightBlocked() const { return sightBlocked; }
    bool isPursuing() const { return pursueTarget; }
    GameObject* currentWaypoint() const { return curWayPoint; }
    double spawnedAt() const { return spawnTime; }
    const Vec3& upVector() const { return upVec; }
    const Vec3& lastTargetEyePoint() const { return targetPos; }
    float lastTargetDistance() const { return targetDistance; }
    bool collisionsWithPlayerOff() const { return collisionState; }

protected:
    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void lateUpdate() override;

private:
    friend struct AITestAccess;  // tests set private tuning (shootAngle) and states
    friend struct AIBehaviourAccess;  // the watch, patrol and attack tests

    // --- model and life cycle (ai.cpp)
    CameraControl* findCameraControl();
    void linkPlayer();
    void makeAudioSources();
    void removeAtCreation();
    void drawGizmos();
    SequenceId footstepLoop_ = 0;  // one footstep loop and one yaw loop per agent,
    SequenceId yawLoop_ = 0;       // however often the spawn sequence runs
    bool bodyDown_ = false;        // its colliders are off since it died

    // --- perception (ai_perception.cpp)
    Vec3 eyeE() const;          // own eye point
    Vec3 playerEyeP() const;    // the player's eye point, along upVec
    Vec3 targetEyeT() const;    // the target's eye point
    float playerBodyHeight() const;  // 0 without a body collider
    bool targetIsPlayer() const;     // the player's transform
    bool targetIsLeanPivot() const;  // the lean pivot's transform
    void targetThePlayer();          // player transform, eye at 0.25 x body height
    bool belongsTo(const Transform& t, const GameObject& owner) const;

    // --- watch and patrol (ai_patrol.cpp)
    void beginPass();              // common start, steps 2-4: range, collisions, sight
    bool engagementDue() const;    // common start, step 5's test
    void chooseTarget();           // common start, step 6
    void stopStep();               // the loops' Stop
    void followStep(bool initializeAnim);
    int waypointIndex(const GameObject* waypoint) const;  // -1 when not on the route
    // Voice: the clip once, pitch in [0.94, 1], fully positional; the volume
    // is the one the source has, or `volume` when given (and kept after).
    void playOnVoice(const audio::ClipPtr& clip);
    void playOnVoice(const audio::ClipPtr& clip, float volume);

    // --- attack (ai_attack.cpp)
    bool attackTargetGone() const;      // loop step 2's test
    void tauntAndAlert();               // loop steps 3 and 4
    bool chase(float dist);             // loop step 6; false ends the loop
    void haltForAttack();               // speedAmt 0, SetSpeed(0), navigation agent stopped
    float facingErrorTo(const Vec3& point) const;  // loop step 9.4, degrees
    Vec3 leanPivotPosition() const;     // the player's lean pivot, or the aim point without one

    // --- gait (ai_gait.cpp)
    void setLocomotion(bool idle, bool walk, bool run);
};

}  // namespace tq
