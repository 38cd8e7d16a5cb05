#pragma once
// What the hunt and survival controllers share: the per-level pieces shown
// at creation, the animals-left count, the pause, completion and failure
// panels, the payout and the advert requests around them. Each controller
// adds what is its own (the hunt's level cameras and its small banner).
//
// Panels are the record of the mission's state: while none of the pause,
// completion and failure panels shows, time runs at scale 1.

#include <cstdint>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/sequence.h"
#include "platform/kit/mission_controller.h"

namespace tq {

class GameObject;
class NpcRoster;
namespace ui {
class Text;
}

class MissionFlow : public MissionController {
  public:
    // Per-level pieces, indexed directly by the current level index.
    std::vector<Ref<GameObject>> Maps;
    std::vector<Ref<GameObject>> MiniMaps;
    std::vector<Ref<GameObject>> Objectives;
    std::vector<Ref<GameObject>> Canvasplayer;

    Ref<GameObject> PausePanel;
    Ref<GameObject> FailedPanel;
    Ref<GameObject> CompletedPanel;
    Ref<GameObject> ObjectivePanel;
    Ref<GameObject> ControlPanel;

    std::int32_t EnemyLeft = 0;  // animals still in the roster
    Ref<NpcRoster> npcReg;       // found in the scene at creation
    Ref<ui::Text> Target;        // shows EnemyLeft

    // --- buttons
    virtual void GotIT();
    void Game_Paused();
    void Resume_Game();
    void nextClick();
    void RestartGame();
    void Home();

    // --- the kit's calls
    void CompleteGame() override;
    void FailedGame() override;

    // The completion sequence: 1.5 game seconds, then the payout.
    Sequence CompleteIt();

    static constexpr double kPayoutDelay = 1.5;  // game seconds

    // Whether the pause, completion or failure panel shows.
    bool anyPanelShowing() const;

  protected:
    MissionFlow();
    void onCreate() override;
    void update() override;
    // A player who took a call comes back to the pause panel, not to a hunt
    // that went on without them, and not to an advert either.
    void onApplicationPause(bool paused) override;

    // Shows or hides entry `index` of a per-level array; a missing entry is a
    // fault of the scene's set-up, logged once.
    void showEntry(const std::vector<Ref<GameObject>>& array, const char* field, bool show);
    static int levelIndex();

  private:
    void PanelAds();
    void HideLarge();
    int rosterCount();
};

}  // namespace tq
