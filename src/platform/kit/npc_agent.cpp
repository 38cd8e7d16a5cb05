/*
 * Gives an animal its default behaviour: it links itself to its components and the player, enters
 * the roster, and moves, turns and speaks on request. Moves and turns share cancelRotate and the
 * navigation agent's stopped flag: a turn halts navigation, while a move order ends a running turn
 * and sets navigation going again. An ordered move and a stay command both rewrite startPosition,
 * the place where the agent stands.
 */
#include "platform/kit/npc_agent.h"

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/npc_spawn_point.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/nav/nav_agent.h"

namespace tq {

Vec3 NpcAgent::eyePoint() const {
    return transform().position() + math::kUp * eyeHeight;
}

void NpcAgent::onEnable() {
    myTransform = &gameObject();
    startPosition = transform().position();
    attackedTime = -16.f;
    searchMask = kit::kNpcSearchMask;

    // The voice: positional, short reach, as every agent's. Made on the first
    // enabling and kept: re-enabling (the spawn sequence does) reuses it.
    audio::AudioSource* kept = vocalFx.get();
    auto& voice = kept ? *kept : gameObject().addComponent<audio::AudioSource>();
    voice.playOnAwake = false;
    voice.spatialBlend = 1.f;
    voice.volume = vocalVol;
    voice.dopplerLevel = 0.f;
    voice.bypassEffects = voice.bypassListenerEffects = voice.bypassReverbZones = true;
    voice.maxDistance = 10.f;
    voice.rolloff = audio::Rolloff::Linear;
    vocalFx = &voice;

    if (!objectWithAnims) objectWithAnims = &gameObject();
    AnimatorComponent = objectWithAnims->getComponent<Animator>();
    NpcWeaponComponent = gameObject().getComponent<NpcWeapon>();
    DamageReceiverComponent = gameObject().getComponent<DamageReceiver>();
    agent = gameObject().getComponent<NavAgent>();
    if (PlayerVitals* vitals = engine().findObjectOfType<PlayerVitals>()) {
        playerObj = &vitals->gameObject();
        WeaponRackComponent = vitals->weaponRack.get();
    }
    if (Animator* a = AnimatorComponent) {
        a->setBool("Idle", true);
        a->setBool("Walk", false);
        a->setBool("Run", false);
    }
    // An agent flagged as spawned leaves the start to its maker. Stopping all sequences first
    // keeps a second enabling from running two spawn sequences at once.
    if (!spawned) {
        stopAllSequences();
        startSequence(SpawnNPC());
    }
}

void NpcAgent::onCreate() {
    NPCMgrObj = engine().find("NPC Manager");
    NpcRosterComponent = NPCMgrObj ? NPCMgrObj->getComponent<NpcRoster>() : nullptr;
    if (NpcRoster* roster = NpcRosterComponent)
        roster->RegisterNPC(*this);
    else
        log().errorOnce("kit.npc.noRoster",
                        "an animal found no \"NPC Manager\" with an NpcRoster; the mission "
                        "cannot count it");
}

// Uses DropNPC because UnregisterNPC tests for an empty list at once, which could complete the
// mission before animals created in the same frame had registered.
void NpcAgent::leaveAtCreation() {
    if (NpcRoster* roster = NpcRosterComponent) roster->DropNPC(*this);
    if (NpcSpawnPoint* point = SpawnPointComponent) point->ForgetSpawnedNPC(*this);
    stopAllSequences();
    engine().destroy(&gameObject());
}

Sequence NpcAgent::SpawnNPC() {
    co_await wait(0.1);
    if (NavAgent* nav = agent) {
        // Re-placing puts it on the mesh where the scene left it.
        nav->setEnabled(false);
        nav->setEnabled(true);
        nav->speed = runSpeed;
        nav->acceleration = 60.f;
    }
    spawnTime = time().time;
}

void NpcAgent::GoToPosition(const Vec3& position, bool runToPos) {
    cancelRotate = true;
    orderedMove = runToPos;
    startPosition = position;
    // Off the mesh no destination is set, yet startPosition has already moved to the ordered
    // point.
    if (NavAgent* nav = agent; nav && nav->isOnNavMesh()) {
        nav->speed = runToPos ? runSpeed : walkSpeed;
        nav->isStopped = false;
        nav->setDestination(position);
    }
}

// Takes the position by value, since the sequence lives on across frames after the caller's
// argument may be gone.
Sequence NpcAgent::RotateTowards(Vec3 position, float rotationSpeed, float turnTimer,
                                 bool attacking) {
    const double start = time().time;
    if (NavAgent* nav = agent) nav->isStopped = true;
    while (time().time < start + turnTimer && !cancelRotate) {
        turning = true;
        // Only an attacking turn follows a moving target, and a targeted agent must still be
        // enabled; otherwise the fixed position is faced.
        const bool aimAtTarget =
            target && attacking &&
            (target == playerObj || (TargetAIComponent && TargetAIComponent->isActiveAndEnabled()));
        if (aimAtTarget)
            lastVisibleTargetPosition =
                target->transform().position() + target->transform().up() * targetEyeHeight;
        else
            lastVisibleTargetPosition = position;
        const Vec3 here = transform().position();
        const float dx = lastVisibleTargetPosition.x - here.x;
        const float dz = lastVisibleTargetPosition.z - here.z;
        if (dx == 0.f || dz == 0.f) break;
        const Quat facing = math::lookRotation(Vec3(dx, 0.f, dz));
        // The fraction applies to the angle still left, so the turn slows as it closes: speed 5 in
        // a 0.02 s frame gives 0.1, taking 90 degrees down to 81.
        const Quat turned =
            math::slerp(transform().rotation(), facing, rotationSpeed * time().deltaTime);
        transform().setRotation(math::euler(0.f, math::eulerAngles(turned).y, 0.f));
        co_await nextFrame();
    }
    turning = false;
    // A flag left set would end the next turn before its first step.
    cancelRotate = false;
}

void NpcAgent::CommandNPC() {
    if (factionNum != 1 || !followOnUse) return;
    followPlayer = !followPlayer;
    orderedMove = false;
    if (followPlayer)
        playVoice(followFx1, followFx2);
    else {
        startPosition = transform().position();
        playVoice(stayFx1, stayFx2);
    }
}

// Drops the target because hostility depends on faction, and ChooseTarget keeps an old target when
// nothing qualifies: turned from 1 to 2, the agent could otherwise go on holding one of faction 2.
void NpcAgent::ChangeFaction(int factionChange) {
    target = nullptr;
    factionNum = factionChange;
}

void NpcAgent::playVoice(const audio::ClipPtr& a, const audio::ClipPtr& b) {
    audio::AudioSource* voice = vocalFx;
    if (!voice) return;
    // An empty pick stays silent rather than trying the other clip.
    const audio::ClipPtr& clip = random().value() > 0.5f ? a : b;
    if (!clip) return;
    voice->clip = clip;
    voice->volume = vocalVol;
    voice->play();
}

}  // namespace tq
