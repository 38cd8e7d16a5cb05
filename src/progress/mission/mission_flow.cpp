/*
 * Runs a mission from its objective to a paid win, a failure or a way out, driven by named actions
 * and by three panels: pause, completed and failed. Creation shows the level's pieces and finds
 * the roster; each update refreshes the animal count and sets time running while none of the
 * panels is up. A stopped clock therefore lasts only while a panel is showing. Progress is written
 * in one place, the delayed payout after a win.
 */
#include "progress/mission/mission_flow.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/kit/npc_roster.h"
#include "platform/ui/text.h"
#include "progress/coins.h"
#include "progress/keys.h"
#include "progress/level_index.h"
#include "services/ads_manager.h"

namespace tq {

namespace {
// Reads the panel's own flag, so a panel switched on under a hidden parent still counts as
// showing.
bool shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }
}  // namespace

// The actions are bound by name. GotIT is virtual, so its action runs a derived mission's
// override.
MissionFlow::MissionFlow() {
    expose("GotIT", [this] { GotIT(); });
    expose("Game_Paused", [this] { Game_Paused(); });
    expose("Resume_Game", [this] { Resume_Game(); });
    expose("nextClick", [this] { nextClick(); });
    expose("RestartGame", [this] { RestartGame(); });
    expose("Home", [this] { Home(); });
    expose("CompleteGame", [this] { CompleteGame(); });
    expose("FailedGame", [this] { FailedGame(); });
}

int MissionFlow::levelIndex() { return progress::currentLevelIndex; }

void MissionFlow::showEntry(const std::vector<Ref<GameObject>>& array, const char* field,
                            bool show) {
    // A negative index, a short array and an empty entry are treated alike: logged once per field,
    // then skipped, so the mission goes on without that piece.
    const int i = levelIndex();
    if (i < 0 || static_cast<std::size_t>(i) >= array.size() ||
        !array[static_cast<std::size_t>(i)]) {
        log().errorOnce(std::string("mission-entry-") + field,
                        std::string("the scene has no ") + field + "[" + std::to_string(i) +
                            "]; give every per-level array an entry for each level index");
        return;
    }
    array[static_cast<std::size_t>(i)]->setActive(show);
}

void MissionFlow::onCreate() {
    // 1. Time runs.
    time().setTimeScale(1.0);
    // 2. This level's map, minimap and objective.
    showEntry(Maps, "Maps", true);
    showEntry(MiniMaps, "MiniMaps", true);
    showEntry(Objectives, "Objectives", true);
    // 3. The roster and how many animals it holds.
    npcReg = engine().findObjectOfType<NpcRoster>(true);
    EnemyLeft = rosterCount();
}

// Called every frame, hence the log that reports once. Without a roster the count is 0, and
// nothing in this class takes 0 for a win.
int MissionFlow::rosterCount() {
    if (!npcReg) {
        log().errorOnce("mission-roster",
                        "the mission scene has no NpcRoster (an object \"NPC Manager\" with one); "
                        "the mission cannot be won");
        return 0;
    }
    return static_cast<int>(npcReg->count());
}

bool MissionFlow::anyPanelShowing() const {
    return shown(PausePanel) || shown(CompletedPanel) || shown(FailedPanel);
}

void MissionFlow::update() {
    // 1. No panel up: time runs, whatever changed it since last frame.
    if (!anyPanelShowing()) time().setTimeScale(1.0);
    // 2. The count of animals left.
    EnemyLeft = rosterCount();
    if (Target) Target->text = std::to_string(EnemyLeft);
}

void MissionFlow::GotIT() {
    setShown(ObjectivePanel, false);
    setShown(ControlPanel, true);
}

void MissionFlow::Game_Paused() {
    time().setTimeScale(0.0);
    setShown(PausePanel, true);
    PanelAds();
}

void MissionFlow::onApplicationPause(bool paused) {
    // Coming back leaves the panel up for the player; an end panel stays as it is.
    if (!paused || anyPanelShowing()) return;
    // Pauses like Game_Paused but shows no ads.
    time().setTimeScale(0.0);
    setShown(PausePanel, true);
}

void MissionFlow::Resume_Game() {
    time().setTimeScale(1.0);
    setShown(PausePanel, false);
    HideLarge();
}

void MissionFlow::CompleteGame() {
    time().setTimeScale(0.0);
    // Every call pays on its own; nothing guards a completion under way.
    startSequence(CompleteIt());
}

Sequence MissionFlow::CompleteIt() {
    co_await wait(kPayoutDelay);
    ProgressStore& s = store();
    // Only the newest open level unlocks another: with 3 stored, winning at index 3 stores 4,
    // while replaying index 2 changes nothing. As the index ends at 15, the stored value stops at
    // 16.
    if (levelIndex() >= progress::read(s, progress::kLevel))
        progress::write(s, progress::kLevel, progress::read(s, progress::kLevel) + 1);
    progress::addCoins(s, progress::kMissionReward);
    setShown(CompletedPanel, true);
    // Stopped again, because update may have set time running during the wait, when no panel was
    // up.
    time().setTimeScale(0.0);
    PanelAds();
}

void MissionFlow::FailedGame() {
    setShown(FailedPanel, true);
    showEntry(Canvasplayer, "Canvasplayer", false);
    time().setTimeScale(0.0);
    PanelAds();
}

void MissionFlow::nextClick() {
    engine().loadScene(scenes::kLevel);
    HideLarge();
}

void MissionFlow::RestartGame() {
    // The level index outlives the scene, so the reloaded mission starts on the same level.
    engine().loadScene(engine().activeScene().buildIndex);
    HideLarge();
}

void MissionFlow::Home() {
    engine().loadScene(scenes::kMenu);
    HideLarge();
}

// Does nothing when there is no ads manager, so the panels work without one.
void MissionFlow::PanelAds() {
    if (!AdsManager::instance) return;
    AdsManager::instance->ShowInterstitialAd();
    AdsManager::instance->ShowLargeBanner();
}

void MissionFlow::HideLarge() {
    if (AdsManager::instance) AdsManager::instance->HideLargeBanner();
}

}  // namespace tq
