/*
 * Turns one order to attack into a timed series of ray strikes. Fire() replaces any running
 * sequence with Burst(), which calls strike() at once and then again after each interval for as
 * long as targetValid() holds. Each strike aims afresh from the agent's current eye and last
 * visible target position, so a burst follows what the agent sees.
 */
#include "platform/kit/npc_weapon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/player_vitals.h"
#include "platform/physics/physics_world.h"

namespace tq {

void NpcWeapon::onCreate() {
    if (!npc) npc = gameObject().getComponent<NpcAgent>();
}

void NpcWeapon::Fire() {
    if (!npc || !gameObject().activeInHierarchy()) return;
    stopAllSequences();
    startSequence(Burst());
}

bool NpcWeapon::targetValid() const {
    const NpcAgent* a = npc;
    if (!a || !a->target) return false;
    const GameObject* target = a->target;
    // The player may be found through a parent, while another agent must have its NpcAgent on the
    // target object itself.
    if (target->getComponentInParent<PlayerVitals>()) return true;  // the player or its lean pivot
    const NpcAgent* other = target->getComponent<NpcAgent>();
    return other && other->isActiveAndEnabled();
}

Sequence NpcWeapon::Burst() {
    firing = true;
    // A burstCount of 0 or less still gives one strike. With 3 strikes and an interval of 0.2,
    // they fall at about 0, 0.2 and 0.4 seconds.
    for (int i = 0; i < std::max(1, burstCount); ++i) {
        // The first strike is what the attack ordered; the rest need a live target.
        if (i > 0) {
            co_await wait(burstInterval);
            if (!targetValid()) break;
        }
        strike();
    }
    firing = false;
}

void NpcWeapon::strike() {
    NpcAgent* a = npc;
    if (!a) return;
    ++strikes;
    const Vec3 eye = a->eyePoint();
    Vec3 dir = math::normalizedOrZero(a->lastVisibleTargetPosition - eye);
    // The eye is on the aim point, so there is no direction to cast; the strike is counted but
    // makes no sound.
    if (dir == Vec3(0.f)) return;
    if (inaccuracy > 0.f) {
        const Quat off = math::euler(random().range(-inaccuracy, inaccuracy),
                                     random().range(-inaccuracy, inaccuracy), 0.f);
        // The offset stands to the right of the look rotation, so it tilts the aim in its own
        // frame, whichever way the agent faces.
        dir = glm::normalize(math::lookRotation(dir) * off * math::kForward);
    }
    if (audio::AudioSource* voice = a->vocalFx; voice && strikeSound) voice->playOneShot(strikeSound);

    // The nearest hit that is not the agent itself.
    std::vector<RaycastHit> hits;
    // Every hit is gathered because the agent's own colliders may come first and must be passed
    // over, not end the ray.
    PhysicsWorld::of(engine()).raycastAll(eye, dir, hits, range, a->searchMask, TriggerHits::Ignore);
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    for (const RaycastHit& hit : hits) {
        GameObject* object = hit.gameObject();
        if (!object) continue;
        if (object->transform().isChildOf(gameObject().transform()) || object == &gameObject())
            continue;
        if (PlayerVitals* vitals = object->getComponentInParent<PlayerVitals>()) {
            // Set before the damage is applied, so that anything reacting to it can already read
            // where it came from.
            vitals->lastHitFrom = transform().position();
            vitals->ApplyDamage(damage);
            ++strikesHit;
        } else if (DamageReceiver* receiver = object->getComponentInParent<DamageReceiver>()) {
            // An animal's strike names no attacker: it never turns the victim on the player.
            receiver->ApplyDamage(damage, dir, hit.point, nullptr, false);
            ++strikesHit;
        }
        // The first foreign object ends the strike even if it takes no damage: a wall at 1.2 m
        // shields a player at 2 m.
        return;
    }
}

}  // namespace tq
