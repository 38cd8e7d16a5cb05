#pragma once
// The scene's list of live animals, on the object named "NPC Manager". Each
// agent enters itself when created; its damage receiver takes it out when it
// dies, and the removal that leaves the list empty wins the mission: the
// controller of the active scene (build index 4 survival, 5 hunting) gets
// CompleteGame(). Any other build index keeps no controller and calls nothing.
//
// Entries whose agent is gone (destroyed without dying) stay in `npcs` until
// the next removal; count() and every walk over the list skip them.

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/kit/npc_target_grid.h"

namespace tq {

class GameObject;
class MissionController;
class NpcAgent;

class NpcRoster : public Component {
public:
    // Agents in the order they entered; an entry turns null when its agent
    // is destroyed.
    std::vector<Ref<NpcAgent>> npcs;
    // The controller found at creation for the active scene's build index.
    Ref<MissionController> missionController;
    int buildIndex = -1;  // the active scene's, read at creation

    // Agents still there (gone entries left out): what the mission shows.
    std::size_t count() const;
    bool contains(const NpcAgent& npc) const;

    // Appends an agent (once: a second call for the same agent does nothing).
    void RegisterNPC(NpcAgent& npc);
    // Removes the agent, then, if the list is empty, ends the mission. The
    // emptiness test runs even when the agent was not in the list.
    void UnregisterNPC(NpcAgent& npc);
    // Takes out an agent that leaves the scene at its creation without dying
    // (its spawn chance removed it). The emptiness test waits for the
    // roster's next update, so that agents coming to life in the same frame
    // enter first; a level whose every animal was removed is won then.
    void DropNPC(NpcAgent& npc);

    // Target choice for `npc` (whose object is `caller`) at `position`:
    // the nearest hostile agent within `radius` metres, or the player when
    // nearer and within its notice radius (smaller while the player crouches
    // or lies prone, unless heard), or always for a hunter. Sets the agent's
    // target, TargetAIComponent, targetEyeHeight and, for an agent target,
    // lastVisibleTargetPosition; leaves them when nothing qualifies. Ties go
    // to the agent earlier in the list.
    void ChooseTarget(GameObject& caller, NpcAgent& npc, const Vec3& position, float radius,
                      int faction);

    // The nearest hostile agent of the choice's step 3, by walking the whole
    // list; `distance` gets its distance (left alone when there is none).
    NpcAgent* nearestHostileScan(const GameObject& caller, const NpcAgent& npc,
                                 const Vec3& position, float radius, int faction,
                                 float& distance) const;
    // The same agent, found through a grid of the agents' cells: rebuilt at
    // the first choice of each frame and whenever the list changes, so an
    // agent moved by hand between two choices of one frame needs
    // invalidateTargetGrid() first.
    NpcAgent* nearestHostileGrid(const GameObject& caller, const NpcAgent& npc,
                                 const Vec3& position, float radius, int faction,
                                 float& distance);
    void invalidateTargetGrid() { grid_.clear(); }
    // From this many entries on, the choice goes through the grid.
    static constexpr std::size_t kGridFromAgents = 64;

    // Scratch distances of the last choice (metres).
    float nearestDistance = 0.f;
    float playerDistance = 0.f;
    float playerNoticeRadius = 0.f;

    // Sends every friendly follower (faction 1, following or under an
    // ordered move, not led by a guide) running to `point`.
    void MoveFollowingNpcs(const Vec3& point);

protected:
    void onCreate() override;
    void update() override;

private:
    void missionEmptied();
    static std::uint64_t keyOf(const NpcAgent& npc);
    // Brings `entered_` in line with `npcs` after a change made elsewhere.
    void syncEntered() const;

    bool emptinessPending_ = false;  // a drop waits for the update's emptiness test
    NpcTargetGrid grid_;
    // Who is in `npcs`, by handle, so that the duplicate test walks nothing;
    // worked out again whenever `npcs` has another size than it describes.
    mutable std::unordered_set<std::uint64_t> entered_;
    mutable std::size_t enteredFor_ = 0;
};

}  // namespace tq
