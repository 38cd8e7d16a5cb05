#include "platform/kit/npc_roster.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/kit/mission_controller.h"
#include "platform/kit/npc_agent.h"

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

bool NpcRoster::contains(const NpcAgent& npc) const {
    return std::any_of(npcs.begin(), npcs.end(), [&](const Ref<NpcAgent>& r) { return r.get() == &npc; });
}

void NpcRoster::RegisterNPC(NpcAgent& npc) {
    if (!contains(npc)) npcs.emplace_back(&npc);
}

void NpcRoster::UnregisterNPC(NpcAgent& npc) {
    // Entries whose agent is gone go with it: they can never die again.
    std::erase_if(npcs, [&](const Ref<NpcAgent>& r) { return !r || r.get() == &npc; });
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
