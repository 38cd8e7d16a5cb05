#pragma once
// The kit's view of an animal (or any non-player character): the fields the
// kit's damage, roster, spawn points, guide triggers and animal weapon read
// and write, and the operations they call. The game's animal AI derives from
// it and overrides the operations; the defaults here are enough for a target
// that stands still (test scenes, shooting ranges).
//
// Transform-kind fields ("the target's transform") hold the scene object
// whose transform is meant, so they turn null when it goes.
//
// A subclass that overrides onEnable/onCreate calls these first: enabling
// links the agent to its own components and the player, creation enters it
// in the roster of the object named "NPC Manager".

#include <cstdint>

#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/physics/physics_types.h"

namespace tq {

class Animator;
class NavAgent;
class NpcRoster;
class NpcWeapon;
class PlayerMotor;
class DamageReceiver;
class NpcSpawnPoint;
class WaypointRoute;
class WeaponRack;
namespace audio {
class AudioSource;
}

class NpcAgent : public Component {
public:
    // --- links
    bool spawned = false;               // created by an NpcSpawnPoint
    Ref<GameObject> playerObj;          // the player's body object
    Ref<GameObject> NPCMgrObj;          // the object named "NPC Manager"
    Ref<PlayerMotor> playerMotor;       // on playerObj; the roster's choice reads its stance
    Ref<NpcWeapon> NpcWeaponComponent;  // own attack
    Ref<WeaponRack> WeaponRackComponent;  // the player's weapons
    Ref<DamageReceiver> DamageReceiverComponent;  // own hit points
    Ref<NpcSpawnPoint> SpawnPointComponent;       // set by the spawn point that made it
    Ref<NpcRoster> NpcRosterComponent;
    Ref<NpcAgent> TargetAIComponent;    // the targeted agent; null when the target is the player
    Ref<NavAgent> agent;                // own navigation agent
    Ref<Animator> AnimatorComponent;    // on objectWithAnims
    Ref<GameObject> objectWithAnims;    // model node with the animator; own object when unset
    Ref<GameObject> myTransform;

    // --- tuning
    float randomSpawnChance = 1.f;
    float runSpeed = 6.f;
    float walkSpeed = 1.f;
    int factionNum = 1;  // 1 friendly to the player, 2 and 3 hostile
    bool ignoreFriendlyFire = false;
    bool playerAttacked = false;
    float attackedTime = 0.f;  // when last damaged; -16 on every enabling
    bool huntPlayer = false;
    bool patrolOnce = false;
    bool walkOnPatrol = true;
    Ref<WaypointRoute> waypointRoute;
    int firstWaypoint = 1;  // one-based
    bool standWatch = false;
    bool followPlayer = false;
    bool followOnUse = false;
    bool leadPlayer = false;   // led by guide triggers; the roster's follower move skips it
    bool orderedMove = false;
    float pickNextDestDist = 2.5f;

    // --- voice
    float vocalVol = 0.7f;
    audio::ClipPtr stayFx1, stayFx2;
    audio::ClipPtr followFx1, followFx2;
    audio::ClipPtr moveToFx1, moveToFx2;
    Ref<audio::AudioSource> vocalFx;  // created on enabling

    // --- attack and target
    float shootRange = 15.f;
    float attackRange = 30.f;
    float sneakRangeMod = 0.4f;  // a crouching player is noticed at this fraction of the range
    float eyeHeight = 0.4f;
    Ref<GameObject> target;  // the player, its lean pivot, or another agent
    bool targetVisible = false;
    float attackTime = -16.f;
    bool cancelRotate = false;
    bool followed = false;  // a GuideTrigger is leading it
    float targetEyeHeight = 0.f;
    Vec3 lastVisibleTargetPosition{0.f};
    bool heardPlayer = false;  // heard the player's weapon: noticed at full range
    bool damaged = false;  // the damage receiver turned it on the player
    float lastDamageTime = 0.f;
    LayerMask searchMask = kNoLayers;  // set on enabling

    // --- operations other components call
    // The spawn sequence: the caller starts it on the agent.
    virtual Sequence SpawnNPC();
    // An ordered move; the default walks the navigation agent there at once.
    virtual void GoToPosition(const Vec3& position, bool runToPos);
    // The turn sequence: yaw toward `position` for at most turnTimer seconds.
    virtual Sequence RotateTowards(Vec3 position, float rotationSpeed, float turnTimer,
                                   bool attacking);
    // The player's use action on this agent.
    virtual void CommandNPC();
    void ChangeFaction(int factionChange);

    // Where the agent stands watch and where an ordered move leads.
    const Vec3& standPosition() const { return startPosition; }
    bool isTurning() const { return turning; }
    // Position raised by eyeHeight.
    Vec3 eyePoint() const;

protected:
    void onEnable() override;
    void onCreate() override;

    // Leaves the scene at creation without dying (the spawn chance): out of
    // the roster and the spawn point, then the object is destroyed.
    void leaveAtCreation();

    // Plays one of two clips on vocalFx (the first when a draw is above 0.5).
    void playVoice(const audio::ClipPtr& a, const audio::ClipPtr& b);

    Vec3 startPosition{0.f};
    bool turning = false;
    double spawnTime = 0.0;
};

}  // namespace tq
