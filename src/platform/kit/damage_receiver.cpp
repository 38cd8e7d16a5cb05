/*
 * Takes hits off an agent's hit points and carries out its death. ApplyDamage filters the hit,
 * records it, may turn the agent on the player, subtracts the damage, and then either calls Die or
 * plays a flinch. The dead flag guards both entry points, so neither a late hit nor a second Die
 * repeats the clean-up. An object without an agent still loses hit points and can die, but skips
 * the agent's part.
 */
#include "platform/kit/damage_receiver.h"

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/npc_spawn_point.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/player_vitals.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"

namespace tq {

namespace {

// Height of the player's body capsule: the motor's, else the object's own.
float playerBodyHeight(GameObject& player) {
    if (PlayerMotor* motor = player.getComponent<PlayerMotor>())
        if (CapsuleCollider* body = motor->bodyCollider) return body->height();
    if (auto* body = player.getComponent<CapsuleCollider>()) return body->height();
    return 1.8f;
}

}  // namespace

void DamageReceiver::onCreate() {
    // Whatever hit points were set before creation count as full health.
    initialHitPoints = hitPoints;
    if (!npc) npc = gameObject().getComponent<NpcAgent>();
}

void DamageReceiver::ApplyDamage(float damage, const Vec3& direction, const Vec3& point,
                                 GameObject* attacker, bool isExplosion) {
    (void)direction;
    // Infinity is dropped along with NaN. Zero passes, so a harmless hit still updates the hit
    // record and causes a flinch.
    if (!std::isfinite(damage) || damage < 0.f) return;
    if (dead || hitPoints <= 0.f) return;
    // An agent added to the object after this receiver was created.
    if (!npc) npc = gameObject().getComponent<NpcAgent>();

    lastHitTime = time().time;
    lastHitPoint = point;
    lastHitWasExplosion = isExplosion;

    // 1. A wounded agent hit by a known attacker turns on the player.
    if (NpcAgent* agent = npc) {
        // Compares the hit points from before this hit. Starting at 100 with hits of 30, the agent
        // is at 100, then 70, then 40 when struck, so the third hit is the first below 65 and
        // turns it. The damaged flag then keeps later hits from repeating the turn.
        if (!agent->damaged && !agent->huntPlayer && hitPoints < 0.65f * initialHitPoints &&
            attacker && !isExplosion && !agent->ignoreFriendlyFire)
            turnAgainstPlayer(*attacker);
    }

    // 2. The hit itself.
    hitPoints -= damage;
    if (NpcAgent* agent = npc) agent->attackedTime = static_cast<float>(time().time);

    // 3. Death, or a flinch the model plays over whatever it is doing.
    if (hitPoints <= 0.f) {
        Die();
        if (NpcAgent* agent = npc)
            if (audio::AudioSource* voice = agent->vocalFx) voice->stop();
    } else {
        // The agent's model node when it names one, else the body's own animator.
        NpcAgent* agent = npc;
        GameObject* model = agent && agent->objectWithAnims ? agent->objectWithAnims.get() : nullptr;
        Animator* anim = model ? model->getComponent<Animator>() : gameObject().getComponentInChildren<Animator>();
        if (anim && anim->hasClips()) anim->playOverlay("Flinch");
    }
}

void DamageReceiver::turnAgainstPlayer(GameObject& attacker) {
    NpcAgent& agent = *npc;
    GameObject* player = agent.playerObj;
    // The agent's own player reference wins, then any PlayerVitals in the scene, and the attacker
    // is the last resort, so the target is never null.
    if (!player)
        if (PlayerVitals* vitals = engine().findObjectOfType<PlayerVitals>())
            player = &vitals->gameObject();
    if (!player) player = &attacker;
    agent.target = player;
    // A quarter of the body height: 0.45 for the 1.8 fallback.
    agent.targetEyeHeight = 0.25f * playerBodyHeight(*player);
    agent.playerAttacked = true;
    agent.TargetAIComponent = nullptr;
    agent.damaged = true;
}

void DamageReceiver::Die() {
    if (dead) return;
    // Set before the clean-up, so a call that comes back here during it returns at once.
    dead = true;
    NpcAgent* agent = npc;
    if (!agent) return;

    GameObject* model =
        agent->objectWithAnims ? agent->objectWithAnims.get() : &agent->gameObject();
    if (Animator* anim = model->getComponent<Animator>()) {
        anim->setBool("Attacking", false);
        anim->setBool("Dead", true);
        anim->setBool("Idle", false);
        anim->setBool("Walk", false);
        anim->setBool("Run", false);
    }
    NpcRoster* roster = agent->NpcRosterComponent;
    if (!roster) roster = engine().findObjectOfType<NpcRoster>();
    if (roster) roster->UnregisterNPC(*agent);
    // Only agents marked as spawned are reported to a spawn point.
    if (agent->spawned)
        if (NpcSpawnPoint* spawn = agent->SpawnPointComponent) spawn->UnregisterSpawnedNPC(*agent);
    if (NavAgent* nav = agent->agent) nav->isStopped = true;
    agent->stopAllSequences();
}

}  // namespace tq
