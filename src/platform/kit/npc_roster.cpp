#include "platform/kit/npc_roster.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/kit/mission_controller.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/player_motor.h"
#include "platform/physics/collider.h"

namespace tq {

void NpcRoster::onCreate() {
    buildIndex = engine().activeScene().buildIndex;
    missionController = MissionController::forActiveScene(engine());
    if ((buildIndex == 4 || buildIndex == 5) && !missionController)
        log().errorOnce("kit.roster.noController",
                        "NpcRoster: the mission scene has no mission controller for its build "
                        "index; the mission cannot be won");
}

std::size_t NpcRoster::count() const {
    return static_cast<std::size_t>(
        std::count_if(npcs.begin(), npcs.end(), [](const Ref<NpcAgent>& r) { return r.get() != nullptr; }));
}

std::uint64_t NpcRoster::keyOf(const NpcAgent& npc) {
    // Slot and generation: a later object at the same address has another key.
    return (std::uint64_t{npc.slot()} << 32) | npc.generation();
}

void NpcRoster::syncEntered() const {
    if (enteredFor_ == npcs.size()) return;
    entered_.clear();
    for (const Ref<NpcAgent>& r : npcs)
        if (const NpcAgent* a = r.get()) entered_.insert(keyOf(*a));
    enteredFor_ = npcs.size();
}

bool NpcRoster::contains(const NpcAgent& npc) const {
    syncEntered();
    if (!entered_.count(keyOf(npc))) return false;
    // Rare (a second registration): confirm against the list itself.
    return std::any_of(npcs.begin(), npcs.end(),
                       [&](const Ref<NpcAgent>& r) { return r.get() == &npc; });
}

void NpcRoster::RegisterNPC(NpcAgent& npc) {
    if (contains(npc)) return;
    npcs.emplace_back(&npc);
    entered_.insert(keyOf(npc));
    enteredFor_ = npcs.size();
}

void NpcRoster::UnregisterNPC(NpcAgent& npc) {
    // Entries whose agent is gone go with it: they can never die again.
    const bool inLine = enteredFor_ == npcs.size();
    std::erase_if(npcs, [&](const Ref<NpcAgent>& r) { return !r || r.get() == &npc; });
    // Keys of agents that are gone can match no live agent; they may stay.
    entered_.erase(keyOf(npc));
    enteredFor_ = inLine ? npcs.size() : static_cast<std::size_t>(-1);
    if (npcs.empty()) missionEmptied();
}

void NpcRoster::DropNPC(NpcAgent& npc) {
    std::erase_if(npcs, [&](const Ref<NpcAgent>& r) { return !r || r.get() == &npc; });
    emptinessPending_ = true;
}

void NpcRoster::update() {
    if (!emptinessPending_) return;
    emptinessPending_ = false;
    if (count() == 0) missionEmptied();
}

void NpcRoster::missionEmptied() {
    if (buildIndex != 4 && buildIndex != 5) return;
    if (MissionController* c = missionController)
        c->CompleteGame();
    else
        log().errorOnce("kit.roster.noController",
                        "NpcRoster: the roster emptied but no mission controller was found");
}

namespace {

// Whether an agent of `callerFaction` takes one of `candidateFaction` as a target.
bool hostile(int callerFaction, int candidateFaction) {
    switch (callerFaction) {
        case 1: return candidateFaction == 2 || candidateFaction == 3;
        case 2: return candidateFaction == 1 || candidateFaction == 3;
        case 3: return candidateFaction != 3;
        default: return false;
    }
}

}  // namespace

NpcAgent* NpcRoster::nearestHostileScan(const GameObject& caller, const NpcAgent& npc,
                                        const Vec3& position, float radius, int faction,
                                        float& distance) const {
    NpcAgent* best = nullptr;
    float nearest = radius;
    for (const Ref<NpcAgent>& r : npcs) {
        NpcAgent* a = r;
        if (!a || a == &npc || &a->gameObject() == &caller) continue;
        const float d = glm::length(position - a->transform().position());
        if (d < radius && d < nearest && hostile(faction, a->factionNum)) {
            best = a;
            nearest = d;
        }
    }
    if (best) distance = nearest;
    return best;
}

NpcAgent* NpcRoster::nearestHostileGrid(const GameObject& caller, const NpcAgent& npc,
                                        const Vec3& position, float radius, int faction,
                                        float& distance) {
    // Agents move between frames (the navigation step) and the list changes
    // on entries and removals: either makes the cells stale.
    const std::uint64_t frame = time().frameCount;
    if (!grid_.built() || grid_.frame != frame || grid_.listSize != npcs.size() ||
        grid_.listData != npcs.data()) {
        grid_.build(npcs);
        grid_.frame = frame;
        grid_.listSize = npcs.size();
        grid_.listData = npcs.data();
    }
    return grid_.nearest(
        npcs, position, radius,
        [&](const NpcAgent& a) {
            return &a != &npc && &a.gameObject() != &caller && hostile(faction, a.factionNum);
        },
        distance);
}

void NpcRoster::ChooseTarget(GameObject& caller, NpcAgent& npc, const Vec3& position, float radius,
                             int faction) {
    GameObject* player = npc.playerObj;
    const PlayerMotor* motor = npc.playerMotor;

    // 1. The distances to beat.
    nearestDistance = radius;
    playerDistance = player ? glm::length(position - player->transform().position()) : 0.f;

    // 2. A player keeping low is noticed nearer, unless it was heard.
    if (npc.heardPlayer)
        playerNoticeRadius = radius;
    else if (motor && motor->isCrouched)
        playerNoticeRadius = radius * npc.sneakRangeMod;
    else if (motor && motor->isProne)
        playerNoticeRadius = radius * npc.sneakRangeMod * 0.75f;
    else
        playerNoticeRadius = radius;

    // 3. The nearest hostile agent in range; ties keep the earlier one.
    float nearest = radius;
    NpcAgent* best = npcs.size() >= kGridFromAgents
                         ? nearestHostileGrid(caller, npc, position, radius, faction, nearest)
                         : nearestHostileScan(caller, npc, position, radius, faction, nearest);
    nearestDistance = best ? nearest : radius;

    // 4. The player, when nearer than any agent and noticed, or for a hunter.
    const bool playerChosen =
        player && ((faction != 1 && playerDistance < playerNoticeRadius &&
                    playerDistance < nearestDistance) ||
                   npc.huntPlayer);
    if (playerChosen) {
        const CapsuleCollider* body = motor ? motor->bodyCollider.get() : nullptr;
        npc.target = player;
        npc.TargetAIComponent = nullptr;
        npc.targetEyeHeight = 0.25f * (body ? body->height() : 0.f);
        return;
    }

    // 5. Otherwise the agent found, if any.
    if (best) {
        npc.TargetAIComponent = best;
        npc.target = &best->gameObject();
        npc.targetEyeHeight = best->eyeHeight;
        npc.lastVisibleTargetPosition =
            best->transform().position() + best->transform().up() * best->eyeHeight;
    }
}

void NpcRoster::MoveFollowingNpcs(const Vec3& point) {
    bool voiced = false;
    // A copy: GoToPosition may be overridden to do anything, even unregister.
    const std::vector<Ref<NpcAgent>> list = npcs;
    for (const Ref<NpcAgent>& r : list) {
        NpcAgent* npc = r;
        if (!npc || npc->leadPlayer || npc->factionNum != 1) continue;
        if (!npc->followPlayer && !npc->orderedMove) continue;
        npc->GoToPosition(point, true);
        npc->followPlayer = false;
        if (voiced) continue;
        voiced = true;
        audio::AudioSource* voice = npc->vocalFx;
        if (!voice) continue;
        const audio::ClipPtr& clip = random().value() > 0.5f ? npc->moveToFx1 : npc->moveToFx2;
        if (!clip) continue;
        voice->clip = clip;
        voice->volume = npc->vocalVol;
        voice->play();
    }
}

}  // namespace tq
