/*
 * Turns a press on the level screen into a scene load. A press writes the index to Levels, shows
 * the loading panel, starts a delayed sequence and asks for an interstitial, and the sequence
 * loads the scene when its wait ends. The open page and the hidden locks both come from the stored
 * level count, the page once at creation and the locks again in each update.
 */
#include "frontend/lock_manager_manager.h"

#include <string>

#include "frontend/ad_requests.h"
#include "platform/engine/engine.h"
#include "progress/keys.h"

namespace tq {

LockManagerManager::LockManagerManager() {
    // The lambda copies n, so "SetLevel7" still passes 7 after the loop has ended.
    for (int n = 1; n <= kLevelButtons; ++n)
        expose("SetLevel" + std::to_string(n), [this, n] { SetLevel(n); });
    expose("Survival", [this] { Survival(); });
    expose("BackWeapon", [this] { BackWeapon(); });
    expose("interAds", [this] { interAds(); });
    expose("LoadScene", [this] { LoadScene(); });
    expose("LoadScene1", [this] { LoadScene1(); });
}

std::int32_t LockManagerManager::indexFor(int n) { return n < kHighestIndex ? n : kHighestIndex; }

void LockManagerManager::showPage(const Ref<GameObject>& page) {
    setShown(LevelPanel1, page == LevelPanel1);
    setShown(LevelPanel2, page == LevelPanel2);
    setShown(LevelPanel3, page == LevelPanel3);
    setShown(LevelPanel4, page == LevelPanel4);
}

void LockManagerManager::onCreate() {
    // 1.-2.
    time().setTimeScale(1.0);
    frontend::requestAd(&AdsManager::ShowSmallBanner);
    // 3. The page of the highest unlocked level; a negative count leaves the
    // scene's own page state.
    const std::int32_t level = store().getInt(progress::kLevel.name, progress::kLevelPageFallback);
    // The count is the number of the highest open level, so 6 still opens the first page and 7
    // opens the second, where level 7 sits.
    if (level >= 19) showPage(LevelPanel4);
    else if (level >= 13) showPage(LevelPanel3);
    else if (level >= 7) showPage(LevelPanel2);
    else if (level >= 0) showPage(LevelPanel1);
}

void LockManagerManager::update() {
    // Locks are only ever hidden here.
    const std::int32_t level = progress::read(store(), progress::kLevel);
    // A count of 3 hides Lock[0] to Lock[2]. A count above the list's size stops at its end, and a
    // negative one hides nothing.
    for (std::int64_t i = 0; i < level && i < static_cast<std::int64_t>(Lock.size()); ++i)
        setShown(Lock[static_cast<std::size_t>(i)], false);
}

// Levels is set before the wait starts, so the index is in place when the scene loads.
void LockManagerManager::choose(std::int32_t index, Sequence sequence) {
    // Only the lock over a locked level's button keeps it from being pressed.
    Levels = index;
    setShown(Loading, true);
    startSequence(std::move(sequence));
    interAds();
}

void LockManagerManager::SetLevel(int n) { choose(indexFor(n), Gamplay(n)); }

// Survival writes index 1 as well, replacing a level chosen earlier.
void LockManagerManager::Survival() { choose(1, GamplaySurvival()); }

void LockManagerManager::BackWeapon() { engine().loadScene(scenes::kWeapon); }

void LockManagerManager::GameOff(GameObject* obj) {
    setShown(obj, false);
}

void LockManagerManager::GameOn(GameObject* obj) {
    setShown(obj, true);
}

void LockManagerManager::interAds() { frontend::requestAd(&AdsManager::ShowInterstitialAd); }

void LockManagerManager::LoadScene() { engine().loadScene(Levelscene); }

void LockManagerManager::LoadScene1() { engine().loadScene(SrivivalScene); }

// The button number goes unused here, since the choice travels in Levels.
Sequence LockManagerManager::Gamplay(int) {
    co_await wait(kLoadDelay);
    LoadScene();
}

Sequence LockManagerManager::GamplaySurvival() {
    co_await wait(kLoadDelay);
    LoadScene1();
}

}  // namespace tq
