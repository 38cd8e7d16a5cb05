#pragma once
// Makes agents at its own position and rotation from a factory the scene
// gives, hands them its route and hunting order, starts their spawn sequence
// and sends them running: at the player when it hunts, else to the route's
// waypoint numbered by firstWaypoint (taken as a zero-based index). It keeps
// the agents it made until each dies and asks to be forgotten.
//
// The factory runs inside an engine batch that stays open until `spawned`
// and the other fields are set, so the agent's first enabling already sees
// `spawned` and starts no spawn sequence of its own: the spawn point's is
// the only one.

#include <functional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/nav/nav_world.h"

namespace tq {

class NpcAgent;
class WaypointRoute;

class NpcSpawnPoint : public Component, public CrowdDemand {
public:
    // Builds one agent's object at the given place and returns its agent
    // (null when it could not).
    using Factory = std::function<NpcAgent*(Engine&, const Vec3& position, const Quat& rotation)>;
    Factory npcFactory;

    bool huntPlayer = false;
    Ref<WaypointRoute> waypointRoute;
    int firstWaypoint = 0;
    // How many to make when the scene starts, and how many may live at once.
    int spawnAtStart = 1;
    int maxLiving = 1;
    // Make a new one this many seconds after one dies (negative: never).
    float respawnDelay = -1.f;

    std::vector<Ref<NpcAgent>> spawnedNpcs;

    // Makes one agent now; null when the factory is missing or fails, or
    // maxLiving are alive.
    NpcAgent* SpawnNpc();
    // A dead agent leaves the list (its damage receiver calls this).
    void UnregisterSpawnedNPC(NpcAgent& npc);
    // An agent that left at its creation (spawn chance) leaves the list and
    // is not made again.
    void ForgetSpawnedNPC(NpcAgent& npc);
    int living() const;
    // The level's crowd holds room for maxLiving.
    int crowdAgents() const override { return maxLiving; }

protected:
    void onStart() override;

private:
    Sequence Respawn();
};

}  // namespace tq
