#pragma once
// A trigger volume that leads one agent: when the player stands in it, the
// agent is sent to `movePosition` (once per trigger), and on arrival it turns
// to face the player. At creation the agent becomes a led one (leadPlayer on,
// followOnUse off), which the roster's follower move leaves alone.

#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/physics/collider.h"

namespace tq {

class NpcAgent;

class GuideTrigger : public Component, public TriggerListener {
public:
    Ref<NpcAgent> npcToMove;
    Ref<GameObject> movePosition;  // the point to lead to
    bool runToPos = false;
    audio::ClipPtr followFx1, followFx2;

    bool triggered = false;  // the agent has been sent (once per trigger)
    bool arrived = false;

    void onTriggerStay(Collider& other) override;
    void onTriggerEnter(Collider& other) override { onTriggerStay(other); }

protected:
    void onCreate() override;
    void update() override;
};

}  // namespace tq
