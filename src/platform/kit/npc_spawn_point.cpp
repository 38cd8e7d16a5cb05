/*
 * Keeps a capped population of agents. The start loop and the delayed respawn both go through
 * SpawnNpc(), which drops expired list entries, checks the cap, fills in the new agent and only
 * then gives it its orders. Two removal calls shrink the same list, and one of them also starts a
 * timed replacement.
 */
#include "platform/kit/npc_spawn_point.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/waypoint_route.h"

namespace tq {

void NpcSpawnPoint::onStart() {
    // A null result ends the loop: with spawnAtStart 3 and maxLiving 1, the second call meets the
    // cap and the third is not tried.
    for (int i = 0; i < spawnAtStart; ++i)
        if (!SpawnNpc()) break;
}

int NpcSpawnPoint::living() const {
    return static_cast<int>(std::count_if(spawnedNpcs.begin(), spawnedNpcs.end(),
                                          [](const Ref<NpcAgent>& r) { return r.get() != nullptr; }));
}

NpcAgent* NpcSpawnPoint::SpawnNpc() {
    std::erase_if(spawnedNpcs, [](const Ref<NpcAgent>& r) { return !r; });
    if (!npcFactory) {
        log().errorOnce("kit.spawn.noFactory", "NpcSpawnPoint: no factory to make animals with");
        return nullptr;
    }
    if (living() >= maxLiving) return nullptr;
    NpcAgent* npc = nullptr;
    {
        // Nothing comes to life until the agent knows it was spawned.
        Engine::Batch batch(engine());
        npc = npcFactory(engine(), transform().position(), transform().rotation());
        if (!npc) return nullptr;
        spawnedNpcs.emplace_back(npc);
        npc->SpawnPointComponent = this;
        // Only ever switched on here, so a hunting flag set by the factory survives.
        if (huntPlayer) npc->huntPlayer = true;
        npc->waypointRoute = waypointRoute;
        npc->spawned = true;
        npc->firstWaypoint = firstWaypoint;
        npc->standWatch = false;
        npc->walkOnPatrol = false;
    }
    if (npc->gameObject().activeInHierarchy()) npc->startSequence(npc->SpawnNPC());

    // Send it off: at the player when hunting, else to its first waypoint.
    if (huntPlayer) {
        // With no PlayerVitals in the scene a hunting agent gets no order; the route is not used
        // instead.
        if (PlayerVitals* vitals = engine().findObjectOfType<PlayerVitals>())
            npc->GoToPosition(vitals->transform().position(), true);
    } else if (WaypointRoute* route = waypointRoute) {
        if (GameObject* point = route->waypoint(firstWaypoint))
            npc->GoToPosition(point->transform().position(), true);
    }
    return npc;
}

void NpcSpawnPoint::UnregisterSpawnedNPC(NpcAgent& npc) {
    std::erase_if(spawnedNpcs, [&](const Ref<NpcAgent>& r) { return !r || r.get() == &npc; });
    // A delay of 0 still goes through the sequence. The cap is checked when the wait ends, and a
    // failed attempt is not repeated.
    if (respawnDelay >= 0.f && gameObject().activeInHierarchy()) startSequence(Respawn());
}

void NpcSpawnPoint::ForgetSpawnedNPC(NpcAgent& npc) {
    std::erase_if(spawnedNpcs, [&](const Ref<NpcAgent>& r) { return !r || r.get() == &npc; });
}

Sequence NpcSpawnPoint::Respawn() {
    co_await wait(respawnDelay);
    SpawnNpc();
}

}  // namespace tq
