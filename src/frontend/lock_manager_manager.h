#pragma once
// The level screen: four pages of six hunting levels and the survival
// button, the locks of unlocked levels hidden, and the chosen level started
// 4 seconds after its button. Holds the current level index `Levels`, which
// carries the choice into a mission scene.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "progress/level_index.h"

namespace tq {

class LockManagerManager : public Component {
  public:
    static constexpr int kLevelButtons = 24;
    static constexpr std::int32_t kHighestIndex = 15;  // levels 16-24 run this index
    static constexpr double kLoadDelay = 4.0;          // game seconds

    // The chosen level, 1..15 once a level has been chosen; 0 until then.
    // The index itself lives in progress/ so that missions read it from there.
    static inline std::int32_t& Levels = progress::currentLevelIndex;

    std::vector<Ref<GameObject>> Lock;  // Lock[i] covers level i + 1
    Ref<GameObject> Loading;
    Ref<GameObject> LevelPanel1;  // levels 1-6
    Ref<GameObject> LevelPanel2;  // 7-12
    Ref<GameObject> LevelPanel3;  // 13-18
    Ref<GameObject> LevelPanel4;  // 19-24
    std::string SrivivalScene;    // the survival scene (build index 4)
    std::string Levelscene;       // the hunting scene (build index 5)

    LockManagerManager();
    // Level button n (1..24).
    void SetLevel(int n);
    void Survival();
    void BackWeapon();
    void GameOff(GameObject* obj);
    void GameOn(GameObject* obj);
    void interAds();
    void LoadScene();
    void LoadScene1();

    // The index level button n runs: n up to 15, then 15.
    static std::int32_t indexFor(int n);

  protected:
    void onCreate() override;
    void update() override;

  private:
    void choose(std::int32_t index, Sequence sequence);
    void showPage(const Ref<GameObject>& page);
    Sequence Gamplay(int n);  // Gamplay, Gamplay2 .. Gamplay24
    Sequence GamplaySurvival();
};

}  // namespace tq
