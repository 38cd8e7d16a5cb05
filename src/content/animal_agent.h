#pragma once
// A living animal of the game: a species' body (animals.h) driven by the
// animal agent, with the species' speeds, ranges, calls and footsteps.
// Call inside an engine batch, so that the caller's settings (route,
// faction, watch) are in place before the agent is enabled.

#include <string>
#include <vector>

#include "content/animals.h"
#include "platform/engine/math.h"

namespace tq {
class AI;
class Engine;
class WaypointRoute;
}  // namespace tq

namespace tq::content {

// An animal at `position` (feet, world metres) facing `yawDegrees`.
AI& makeAnimal(Engine& engine, Species species, const Vec3& position, float yawDegrees,
               const std::string& name = {});

// Gives the agent on a built body (an AI, or a class derived from it) the
// species' tuning, calls and footsteps, as makeAnimal does.
void tuneAnimal(AI& ai, Species species, const AnimalBody& body);

// A route of waypoints at `points` (world metres), for an animal to patrol.
WaypointRoute& makeRoute(Engine& engine, const std::string& name, const std::vector<Vec3>& points);

}  // namespace tq::content
