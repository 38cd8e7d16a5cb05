/*
 * Sends one agent to a point while the player is in the volume, then turns it to face the player
 * on arrival. The agent's followed flag is the shared lock: set on sending, cleared on arrival,
 * and a trigger that finds it set does not send.
 */
#include "platform/kit/guide_trigger.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/player_vitals.h"

namespace tq {

void GuideTrigger::onCreate() {
    if (NpcAgent* npc = npcToMove) {
        npc->leadPlayer = true;
        npc->followOnUse = false;
    }
}

void GuideTrigger::onTriggerStay(Collider& other) {
    if (!other.gameObject().getComponentInParent<PlayerVitals>()) return;
    NpcAgent* npc = npcToMove;
    GameObject* point = movePosition;
    // A refusal leaves triggered unset, so a player who stays inside can still start this trip
    // once the agent is free.
    if (!npc || !point || triggered || npc->followed) return;
    triggered = true;
    npc->GoToPosition(point->transform().position(), runToPos);
    if (audio::AudioSource* voice = npc->vocalFx) {
        const audio::ClipPtr& clip = random().value() > 0.5f ? followFx1 : followFx2;
        if (clip) {
            voice->clip = clip;
            voice->volume = npc->vocalVol;
            voice->play();
        }
    }
    npc->followed = true;
}

void GuideTrigger::update() {
    NpcAgent* npc = npcToMove;
    GameObject* point = movePosition;
    if (!npc || !point || !triggered || arrived || !npc->followed) return;
    if (glm::distance(npc->transform().position(), point->transform().position()) >
        npc->pickNextDestDist)
        return;
    // Arrived: face the player and let the next trigger take over.
    arrived = true;
    npc->cancelRotate = false;
    // Without a player in the scene the agent keeps its present heading.
    Vec3 towards = npc->transform().position() + npc->transform().forward();
    if (PlayerVitals* vitals = engine().findObjectOfType<PlayerVitals>())
        towards = vitals->transform().position();
    if (npc->gameObject().activeInHierarchy())
        npc->startSequence(npc->RotateTowards(towards, 10.f, 2.f, false));
    npc->followed = false;
}

}  // namespace tq
