// The agent's model and life cycle: enabling, creation, the spawn sequence,
// the orders other components give, the one-frame pass switch, and the
// guide lines drawn when drawDebugGizmos is set.
#include "ai/ai.h"

#include "camera/camera_control.h"

#include <algorithm>
#include <string>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/npc_spawn_point.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/waypoint_route.h"
#include "platform/kit/weapon_rack.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/debug_lines.h"

namespace tq {

namespace {

constexpr const char* kNoNavMesh =
    "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition "
    "NPC closer to navmesh.";

// Once per scene: the same fault in every animal of a scene says so once.
std::string perScene(const Engine& engine, const char* key) {
    return std::string(key) + ":" + engine.activeScene().name;
}

// A positional source with the agents' common settings.
audio::AudioSource& addAgentSource(GameObject& object, float volume) {
    auto& fx = object.addComponent<audio::AudioSource>();
    fx.playOnAwake = false;
    fx.spatialBlend = 1.f;
    fx.volume = volume;
    fx.pitch = 1.f;
    fx.dopplerLevel = 0.f;
    fx.bypassEffects = fx.bypassListenerEffects = fx.bypassReverbZones = true;
    fx.maxDistance = 10.f;
    fx.rolloff = audio::Rolloff::Linear;
    return fx;
}

}  // namespace

// ------------------------------------------------------------ enabling

void AI::onEnable() {
    // 1. Own links and the values every enabling resets.
    myTransform = &gameObject();
    upVec = math::kUp;
    startPosition = transform().position();
    timeout = 0.f;
    attackedTime = -16.f;
    if (jokeFx) jokePlaying = static_cast<float>(-2.0 * jokeFx->length());
    collisionState = false;
    // 2. Footsteps first, then the voice.
    makeAudioSources();
    // 3. What sight and strikes test.
    searchMask = kit::kNpcSearchMask;
    // 4. The model with the animator.
    if (!objectWithAnims) objectWithAnims = &gameObject();
    AnimatorComponent = objectWithAnims->getComponent<Animator>();
    // 5. The player, own components and colliders.
    linkPlayer();
    NpcWeaponComponent = gameObject().getComponent<NpcWeapon>();
    DamageReceiverComponent = gameObject().getComponent<DamageReceiver>();
    colliders.clear();
    for (Collider* c : gameObject().getComponentsInChildren<Collider>(true)) colliders.emplace_back(c);
    // 6. Range back to its tuning.
    attackRangeAmt = attackRange;
    // 7. Standing.
    setLocomotion(true, false, false);
    // 8. Its own spawn, unless a spawn point runs it.
    if (!spawned) {
        stopAllSequences();
        startSequence(SpawnNPC());
    }
}

void AI::makeAudioSources() {
    footstepsFx = &addAgentSource(gameObject(), footStepVol);
    vocalFx = &addAgentSource(gameObject(), vocalVol);
}

CameraControl* AI::findCameraControl() {
    if (render::Camera* cam = render::Camera::main(engine()))
        if (auto* control = cam->gameObject().getComponent<CameraControl>()) return control;
    // While a scene is being built the camera may come to life after the
    // animals: its tag and components already say which it is.
    for (GameObject* o : engine().findGameObjectsWithTag("MainCamera"))
        if (o->activeInHierarchy() && o->getComponent<render::Camera>())
            if (auto* control = o->getComponent<CameraControl>()) return control;
    return nullptr;
}

void AI::linkPlayer() {
    CameraControl* cam = findCameraControl();
    if (!cam) {
        log().errorOnce(perScene(engine(), "ai.noCameraControl"),
                        "AI: the scene has no main camera with CameraControl; animals cannot find "
                        "the player and only watch other animals");
        return;
    }
    playerObj = cam->playerObj;
    playerTransform = cam->playerObj;
    if (GameObject* weapons = cam->weaponObj)
        WeaponRackComponent = weapons->getComponentInChildren<WeaponRack>(true);
    GameObject* player = playerObj;
    if (!player) {
        log().errorOnce(perScene(engine(), "ai.noPlayerObj"),
                        "AI: the main camera's CameraControl has no playerObj; animals cannot "
                        "find the player");
        return;
    }
    playerMotor = player->getComponent<PlayerMotor>();
    if (!playerMotor)
        log().errorOnce(perScene(engine(), "ai.noPlayerMotor"),
                        "AI: the player object \"" + player->name() +
                            "\" has no PlayerMotor; animals neither see nor hear the player");
}

// ------------------------------------------------------------ creation

void AI::onCreate() {
    // The kit enters agents in the roster at creation; this agent does it
    // once it is started, after its first enabling.
}

void AI::onStart() {
    // 1. The scene's roster.
    NPCMgrObj = engine().find("NPC Manager");
    NpcRosterComponent = NPCMgrObj ? NPCMgrObj->getComponent<NpcRoster>() : nullptr;
    // 2. Enter it.
    if (NpcRoster* roster = NpcRosterComponent)
        roster->RegisterNPC(*this);
    else
        log().errorOnce(perScene(engine(), "ai.noRoster"),
                        "AI: the scene has no object \"NPC Manager\" with an NpcRoster; animals "
                        "choose no targets and the mission cannot count them");
    // 3. The player and the navigation agent.
    linkPlayer();
    agent = gameObject().getComponent<NavAgent>();
    // 4. Chance may leave this animal out of the scene.
    if (random().value() > randomSpawnChance) removeAtCreation();
}

void AI::removeAtCreation() {
    // Out of the roster without counting as a kill; a level left with no
    // animal at all is won on the roster's next update.
    leaveAtCreation();
}

// ------------------------------------------------------------ spawn sequence

Sequence AI::SpawnNPC() {
    // 1. Let the scene settle.
    co_await wait(0.1);
    // 2. Re-place the navigation agent on the mesh.
    agent = gameObject().getComponent<NavAgent>();
    NavAgent* nav = agent;
    if (!nav) {
        log().errorOnce(perScene(engine(), "ai.noNavAgent"),
                        "AI: an animal has no NavAgent; give every animal's object a NavAgent");
        co_return;
    }
    nav->setEnabled(false);
    nav->setEnabled(true);
    nav->speed = runSpeed;
    nav->acceleration = 60.f;
    // 3. One frame of grace off the mesh.
    if (!nav->isOnNavMesh()) {
        co_await nextFrame();
        nav = agent;
        if (!nav || !nav->isOnNavMesh()) {
            log().info(kNoNavMesh);
            co_return;
        }
    }
    // 4. Settled: footsteps and the model's yaw run from now on (once each).
    spawnTime = time().time;
    if (!sequenceRunning(footstepLoop_)) footstepLoop_ = startSequence(PlayFootSteps());
    if (objectWithAnims != &gameObject() && !sequenceRunning(yawLoop_))
        yawLoop_ = startSequence(UpdateModelYaw());
    // 5. A hunter goes for the player at once.
    if (huntPlayer) {
        GameObject* player = playerTransform;
        if (!player) {
            log().errorOnce(perScene(engine(), "ai.hunterNoPlayer"),
                            "AI: a hunting animal found no player to hunt (the main camera's "
                            "CameraControl has no playerObj); it stands watch instead");
        } else {
            target = player;
            factionNum = 2;
            targetEyeHeight = 0.25f * playerBodyHeight();
            attackRange = 2048.f;
            lastVisibleTargetPosition =
                player->transform().position() + player->transform().up() * targetEyeHeight;
            startSequence(AttackTarget());
            speedAmt = runSpeed;
            TravelToPoint(player->transform().position());
            co_return;
        }
    }
    // 6. A route to patrol from its first waypoint.
    if (!standWatch) {
        if (WaypointRoute* route = waypointRoute) {
            if (GameObject* first = route->waypoint(firstWaypoint - 1)) {
                curWayPoint = first;
                speedAmt = runSpeed;
                startPosition = first->transform().position();
                TravelToPoint(startPosition);
                startSequence(Patrol());
                co_return;
            }
            log().errorOnce(perScene(engine(), "ai.firstWaypoint"),
                            "AI: an animal's firstWaypoint " + std::to_string(firstWaypoint) +
                                " is outside its route of " + std::to_string(route->count()) +
                                " waypoints (numbers start at 1); it stands watch instead");
        }
    }
    // 7. Stand watch where it is.
    TravelToPoint(startPosition);
    startSequence(StandWatch());
}

// ------------------------------------------------------------ orders

void AI::GoToPosition(const Vec3& position, bool runToPos) {
    cancelRotate = true;
    orderedMove = runToPos;
    startPosition = position;
}

void AI::InitializeAnim() {
    if (!animInit && !animInitialized) {
        animInit = true;
        animInitialized = true;
    } else {
        animInit = false;
    }
}

// ------------------------------------------------------------ guides

void AI::lateUpdate() {
    // A fallen animal stops neither shots nor the sight of the others, and
    // its agent goes off: whoever was attacking it sees its target gone
    // instead of striking the body for ever.
    if (!bodyDown_)
        if (const DamageReceiver* hp = DamageReceiverComponent; hp && hp->dead) {
            bodyDown_ = true;
            for (const Ref<Collider>& c : colliders)
                if (Collider* collider = c) collider->setEnabled(false);
            setEnabled(false);
            return;
        }
    if (drawDebugGizmos) drawGizmos();
}

void AI::drawGizmos() {
    render::DebugLines* lines = render::DebugLines::of(engine());
    if (!lines) return;
    const Vec4 yellow{1.f, 0.92f, 0.016f, 1.f}, red{1.f, 0.f, 0.f, 1.f};
    const Vec4 green{0.f, 1.f, 0.f, 1.f}, blue{0.f, 0.f, 1.f, 1.f};
    const Transform& t = transform();
    const Vec3 position = t.position();
    const Vec3 eye = position + t.up() * eyeHeight;
    // Feet and eye.
    lines->sphere(position, 0.2f, yellow);
    lines->sphere(eye, 0.2f, red);
    // The aim line: red when something stands in it.
    const bool blocked = PhysicsWorld::of(engine()).linecast(eye, lastVisibleTargetPosition);
    lines->line(eye, lastVisibleTargetPosition, blocked ? red : green);
    lines->sphere(lastVisibleTargetPosition, 0.2f, blocked ? red : green);
    // The target's eye.
    if (GameObject* tg = target)
        lines->line(eye, tg->transform().position() + tg->transform().up() * targetEyeHeight, yellow);
    // Facing, and the body's width on the navigation mesh.
    lines->sphere(eye + t.forward() * 0.6f, 0.2f, green);
    const float radius = agent ? agent->radius : 0.f;
    lines->sphere(eye - t.right() * radius, 0.2f, blue);
    lines->sphere(eye + t.right() * radius, 0.2f, blue);
}

}  // namespace tq
