/*
 * Sets up one animal's hunt data at creation: it looks up the species' craft entry, finds the
 * agent and hit points the builder left unset, and enters itself with the scene's senses.
 */
#include "ai/hunt_profile.h"

#include "ai/hunt_senses.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_agent.h"

namespace tq {

const char* awarenessName(Awareness a) {
    switch (a) {
        case Awareness::Calm:
            return "";
        case Awareness::Curious:
            return "curious";
        case Awareness::Alarmed:
            return "alarmed";
        case Awareness::Fleeing:
            return "fleeing";
        case Awareness::Hunting:
            return "hunting";
    }
    return "";
}

void HuntProfile::onCreate() {
    craft_ = &speciesCraft(species);
    if (!craft_->known)
        log().infoOnce(
            "hunt.species." + species,
            "hunt: species \"" + species + "\" of " + gameObject().name() +
                " has no entry in the craft table; it takes a deer's senses and body zone");
    if (!npc) npc = gameObject().getComponent<NpcAgent>();
    if (!hitPoints) hitPoints = gameObject().getComponent<DamageReceiver>();
    // HuntSenses::onStart() also collects profiles and add() ignores repeats, so creation order
    // does not matter.
    if (HuntSenses* senses = engine().findObjectOfType<HuntSenses>()) senses->add(*this);
}

bool HuntProfile::alive() const {
    const DamageReceiver* hp = hitPoints;
    // No hit points counts as alive, no agent does not; HuntSenses::sense() relies on that when it
    // dereferences `npc`.
    return npc && (!hp || !hp->dead);
}

Vec3 HuntProfile::position() const { return transform().position(); }

}  // namespace tq
