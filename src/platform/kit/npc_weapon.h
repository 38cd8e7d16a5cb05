#pragma once
// An animal's attack. Fire() starts a burst: each strike runs from the
// agent's eye (position raised by eyeHeight) toward its
// lastVisibleTargetPosition, tested against its searchMask as far as
// `range`; the first thing hit that is not the agent itself takes `damage`
// (the player's vitals or another agent's damage receiver). The burst goes on
// while the agent's target is still valid: the player, or an enabled agent.

#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {

class NpcAgent;

class NpcWeapon : public Component {
public:
    float damage = 10.f;
    float range = 3.f;           // metres from the eye
    int burstCount = 1;          // strikes per Fire()
    float burstInterval = 0.2f;  // seconds between strikes of a burst
    float inaccuracy = 0.f;      // degrees of random spread per strike
    audio::ClipPtr strikeSound;  // played on the agent's voice when set

    // The agent on this object (found at creation when unset).
    Ref<NpcAgent> npc;
    int strikes = 0;      // strikes made (diagnostics)
    int strikesHit = 0;   // strikes that damaged something
    bool firing = false;  // a burst is under way

    // The fire operation: starts a burst (a running one is replaced).
    void Fire();
    // Whether the agent's target still deserves strikes.
    bool targetValid() const;

protected:
    void onCreate() override;

private:
    Sequence Burst();
    void strike();
};

}  // namespace tq
