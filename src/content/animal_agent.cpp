/*
 * Builds a living animal by making the species' body, adding an AI to its root and copying the
 * species' table row and sounds into it. makeAnimal goes through tuneAnimal, which also serves an
 * agent already placed on a built body. Patrol routes are made separately, as an object with one
 * child per point.
 */
#include "content/animal_agent.h"

#include <cctype>

#include "ai/ai.h"
#include "ai/hunt_profile.h"
#include "ai/posed_zones.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/kit/waypoint_route.h"

namespace tq::content {

AI& makeAnimal(Engine& e, Species species, const Vec3& position, float yawDegrees,
               const std::string& name) {
    AnimalBody body = buildAnimalBody(e, species, position, yawDegrees, name);
    AI& ai = body.root->addComponent<AI>();
    tuneAnimal(ai, species, body);
    return ai;
}

void tuneAnimal(AI& ai, Species species, const AnimalBody& body) {
    applyKitTuning(ai, species, body);
    const SpeciesTuning& t = tuning(species);
    // The same table value that applyKitTuning has already put in attackRange.
    ai.attackRangeAmt = t.attackRange;
    ai.listenRange = t.listenRange;
    ai.shotDuration = t.shotDuration;
    ai.walkStepTime = t.walkStepTime;
    ai.runStepTime = t.runStepTime;
    ai.idleYaw = t.idleYaw;
    ai.movingYaw = t.movingYaw;
    ai.tauntChance = t.tauntChance;
    const SpeciesSounds& sounds = speciesSounds(ai.engine(), species);
    ai.footSteps = sounds.footSteps;
    ai.tauntSnds = sounds.taunts;
    ai.alertSnds = sounds.alerts;
    // The hunt's senses and hit zones ride beside the agent.
    if (!body.root->getComponent<HuntProfile>()) {
        // Only a new profile is filled: the name is appended letter by letter, so filling one
        // twice would double it.
        HuntProfile& craft = body.root->addComponent<HuntProfile>();
        for (const char* c = t.name; *c; ++c)
            craft.species += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        if (!sounds.alerts.empty()) craft.alarmCall = sounds.alerts.front();
    }
    // Box bodies are given no clips, so they get no posed zones.
    if (body.animator && body.animator->hasClips() && !body.root->getComponent<PosedZones>())
        body.root->addComponent<PosedZones>();
}

WaypointRoute& makeRoute(Engine& e, const std::string& name, const std::vector<Vec3>& points) {
    GameObject& o = e.createObject(name);
    WaypointRoute& route = o.addComponent<WaypointRoute>();
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Children of the route, but placed in world space and listed in the order of `points`.
        GameObject& p = e.createObject("Waypoint" + std::to_string(i), &o.transform());
        p.transform().setPosition(points[i]);
        route.wayPoints.emplace_back(&p);
    }
    return route;
}

}  // namespace tq::content
