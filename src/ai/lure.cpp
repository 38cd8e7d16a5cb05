/*
 * Answers a key or button press by sending orders to the animals around the caller. update polls
 * the input and Blow does the rest: it checks the cooldown, looks up the senses and the caller
 * when they are unset, then goes once through the animal list. Each animal that answers gets a
 * goal on its own line to the caller and an awareness to match.
 */
#include "ai/lure.h"

#include <algorithm>
#include <string>

#include "ai/hunt_senses.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/player_motor.h"
#include "platform/nav/nav_world.h"

namespace tq {

float Lure::cooldownLeft() const {
    // A call at 100 s with a cooldown of 12 leaves 7 at 105 s. The starting value of lastBlown_
    // lies so far back that the first call is ready at once.
    return std::max(0.f, static_cast<float>(lastBlown_ + cooldown - time().time));
}

void Lure::update() {
    if (!(time().deltaTime > 0.f)) return;
    if (input().buttonDown("T") || input().buttonDown("Lure")) Blow();
}

bool Lure::Blow() {
    if (cooldownLeft() > 0.f) return false;
    if (!senses) senses = engine().findObjectOfType<HuntSenses>();
    if (!caller)
        if (PlayerMotor* motor = engine().findObjectOfType<PlayerMotor>())
            caller = &motor->gameObject();
    HuntSenses* s = senses;
    GameObject* me = caller;
    if (!s || !me) return false;
    // Set after the checks that can fail, so a call without senses or caller costs no cooldown;
    // one that draws no animal does.
    lastBlown_ = time().time;
    drawn_ = 0;
    const Vec3 from = me->transform().position();
    const NavWorld* nav = engine().service<NavWorld>();
    const bool meshed = nav && nav->hasMesh();
    for (const Ref<HuntProfile>& ref : s->animals()) {
        HuntProfile* a = ref;
        if (!a || !a->alive()) continue;
        NpcAgent* npc = a->npc;
        const Vec3 at = a->position();
        Vec3 toward = at - from;
        toward.y = 0.f;
        const float d = glm::length(toward);
        // The lower bound also keeps the division by d below away from zero.
        if (d > range || d < 1e-3f) continue;
        // With shortOfCaller at 10, an animal 50 m off is sent to 10 m from the caller; one 6 m
        // off gets its own spot, as the smaller value keeps it from being sent away.
        Vec3 point = from + toward / d * std::min(shortOfCaller, d);
        if (Vec3 onMesh; meshed && nav->samplePosition(point, 4.f, onMesh)) point = onMesh;
        if (a->role() == AnimalRole::Predator) {
            npc->GoToPosition(point, true);
            a->awareness = Awareness::Hunting;
            a->alertness = 1.f;
            a->smeltAt = time().time;  // shows as hunting while it comes
            a->settled = true;
            ++drawn_;
            continue;
        }
        // A spooked animal or one walking its round does not answer.
        if (a->awareness >= Awareness::Alarmed || HuntSenses::isPatrolling(*a)) continue;
        npc->GoToPosition(point, false);
        a->awareness = Awareness::Curious;
        a->alertness = std::max(a->alertness, 0.3f);
        ++drawn_;
    }
    log().info("lure: called " + std::to_string(drawn_) + " animal(s)");
    return true;
}

}  // namespace tq
