#pragma once
// An animal's hit points and death. A hit from the player on a wounded
// agent (below 65 % of its starting hit points) turns it on the player; the
// hit that takes it to zero or below kills it: animator to "Dead", out of the
// roster and its spawn point, navigation stopped, every sequence stopped.
// Damage that is NaN or negative is ignored.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

class NpcAgent;

class DamageReceiver : public Component {
public:
    float hitPoints = 100.f;
    // Hit points at creation; the turn rule compares against it.
    float initialHitPoints = 0.f;
    bool dead = false;
    double lastHitTime = -16.0;  // game time of the last hit taken
    Vec3 lastHitPoint{0.f};
    bool lastHitWasExplosion = false;
    // The agent on this object (found at creation when unset).
    Ref<NpcAgent> npc;

    // One hit. `attacker` is who fired (null when unknown: an animal's strike,
    // a fall); only a known attacker can turn the agent.
    void ApplyDamage(float damage, const Vec3& direction, const Vec3& point,
                     GameObject* attacker, bool isExplosion = false);
    // Death handling (runs once).
    void Die();

protected:
    void onCreate() override;

private:
    void turnAgainstPlayer(GameObject& attacker);
};

}  // namespace tq
