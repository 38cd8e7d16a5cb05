/*
 * Sells weapons for stored coins, records the chosen weapon and moves on to the level scene. The
 * constructor exposes the actions by name; purchases share buy, which takes a row of kOffers, and
 * choices share choose. Notices and the delayed scene change run as sequences that wait in game
 * time. The store holds the balance and the bought flags, while Coins is a copy taken in onCreate
 * from which buy works out the new balance.
 */
#include "frontend/weapon_manager_manager.h"

#include <string>

#include "frontend/ad_requests.h"
#include "platform/engine/engine.h"
#include "platform/ui/text.h"
#include "progress/coins.h"

namespace tq {

// The buy methods pick rows by index, so the order here must match theirs: 0 for Buymp5Gun up to 4
// for BuySniperGun. Lock and button are pointers to members, which lets one static table serve
// whichever instance applies them with this->*.
const WeaponManagerManager::Offer WeaponManagerManager::kOffers[5] = {
    {progress::kPriceMp5, progress::kLockMp5, &WeaponManagerManager::lockmp5,
     &WeaponManagerManager::buyMp5},
    {progress::kPriceShotgun, progress::kLockShotgun, &WeaponManagerManager::lockShotgun,
     &WeaponManagerManager::BuyShotgun},
    {progress::kPriceAk47, progress::kLockAk47, &WeaponManagerManager::lockak47,
     &WeaponManagerManager::BuyAk47},
    {progress::kPriceM4, progress::kLockM4, &WeaponManagerManager::lockm4,
     &WeaponManagerManager::BuyM4},
    {progress::kPriceSniper, progress::kLockSniper, &WeaponManagerManager::locksniper,
     &WeaponManagerManager::BuySniper},
};

WeaponManagerManager::WeaponManagerManager() {
    expose("Buymp5Gun", [this] { Buymp5Gun(); });
    expose("BuyShotGun", [this] { BuyShotGun(); });
    expose("BuyAk47Gun", [this] { BuyAk47Gun(); });
    expose("Buym4Gun", [this] { Buym4Gun(); });
    expose("BuySniperGun", [this] { BuySniperGun(); });
    expose("SetWeapon1", [this] { SetWeapon1(); });
    expose("SetWeapon2", [this] { SetWeapon2(); });
    expose("SetWeapon3", [this] { SetWeapon3(); });
    expose("SetWeapon4", [this] { SetWeapon4(); });
    expose("SetWeapon5", [this] { SetWeapon5(); });
    expose("SetWeapon6", [this] { SetWeapon6(); });
    expose("SetWeapon7", [this] { SetWeapon7(); });
    expose("Back", [this] { Back(); });
    expose("InterAds", [this] { InterAds(); });
}

// The time scale goes back to 1 because the sequences below wait in game seconds and would hang at
// a scale of 0.
void WeaponManagerManager::onCreate() {
    // 1.-2.
    time().setTimeScale(1.0);
    Coins = progress::read(store(), progress::kCoins);
    // 3. Bought weapons show neither lock nor buy button.
    for (const Offer& o : kOffers) {
        // The flag is 1 once bought, the value buy writes, so a purchase still hides its lock and
        // button when the screen is made again.
        if (progress::read(store(), o.key) == 1) {
            setShown(this->*o.lock, false);
            setShown(this->*o.buy, false);
        }
    }
    // 4.
    frontend::requestAd(&AdsManager::ShowSmallBanner);
}

void WeaponManagerManager::update() {
    // Reads the store rather than Coins, so the shown balance follows changes made elsewhere too.
    if (menucoin) menucoin->text = std::to_string(progress::read(store(), progress::kCoins));
}

// Either shows the no-coins notice and writes nothing, or unlocks the weapon, takes the price and
// shows the purchase notice. A balance equal to the price is enough, as only a smaller one is
// refused.
void WeaponManagerManager::buy(const Offer& o) {
    // 1. The stored balance decides.
    if (progress::read(store(), progress::kCoins) < o.price) {
        setShown(nocoinimage, true);
        startSequence(NoCoin());
        return;
    }
    // 2. The new balance comes from the copy, which may be stale; it never
    // goes below 0.
    setShown(this->*o.lock, false);
    progress::write(store(), o.key, 1);
    setShown(this->*o.buy, false);
    Coins = progress::balanceAfter(Coins, o.price);
    progress::write(store(), progress::kCoins, Coins);
    setShown(purchaseimage, true);
    startSequence(Purchased());
    // Flushed after both writes, so the unlock and the reduced balance are covered by the same
    // call.
    store().flush();
}

void WeaponManagerManager::Buymp5Gun() { buy(kOffers[0]); }
void WeaponManagerManager::BuyShotGun() { buy(kOffers[1]); }
void WeaponManagerManager::BuyAk47Gun() { buy(kOffers[2]); }
void WeaponManagerManager::Buym4Gun() { buy(kOffers[3]); }
void WeaponManagerManager::BuySniperGun() { buy(kOffers[4]); }

// Stores the choice at once, but the scene changes only when Levels has waited kLoadDelay; the
// loading panel covers the time between, and the interstitial is requested during it.
void WeaponManagerManager::choose(std::int32_t position) {
    // 1.-4.
    WeaponNo = position;
    progress::write(store(), progress::kWeaponNo, position);
    setShown(LoadingPanel, true);
    setShown(WeaponPanel, false);
    startSequence(Levels());
    InterAds();
}

// The stored position is one more than the number in the method's name, from 2 here to 8 for
// SetWeapon7; none of these stores 1.
void WeaponManagerManager::SetWeapon1() { choose(2); }
void WeaponManagerManager::SetWeapon2() { choose(3); }
void WeaponManagerManager::SetWeapon3() { choose(4); }
void WeaponManagerManager::SetWeapon4() { choose(5); }
void WeaponManagerManager::SetWeapon5() { choose(6); }
void WeaponManagerManager::SetWeapon6() { choose(7); }
void WeaponManagerManager::SetWeapon7() { choose(8); }

void WeaponManagerManager::Back() { engine().loadScene(scenes::kMenu); }

void WeaponManagerManager::InterAds() { frontend::requestAd(&AdsManager::ShowInterstitialAd); }

void WeaponManagerManager::ObjectSetTrue(GameObject* obj) {
    setShown(obj, true);
}

void WeaponManagerManager::ObjectSetFalse(GameObject* obj) {
    setShown(obj, false);
}

// Suspends at the wait and resumes after 4 game seconds, so choose returns without blocking.
Sequence WeaponManagerManager::Levels() {
    co_await wait(kLoadDelay);
    engine().loadScene(scenes::kLevel);
}

// Only takes the notice down; buy has already shown it before starting this, and NoCoin works the
// same way for the refusal.
Sequence WeaponManagerManager::Purchased() {
    co_await wait(kNoticeTime);
    setShown(purchaseimage, false);
}

Sequence WeaponManagerManager::NoCoin() {
    co_await wait(kNoticeTime);
    setShown(nocoinimage, false);
}

}  // namespace tq
