#pragma once
// The weapon screen: five weapons bought with coins, seven choices written
// to "WeaponNo", then on to the level screen after 4 seconds.

#include <cstdint>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "progress/keys.h"

namespace tq {
namespace ui {
class Text;
}

class WeaponManagerManager : public Component {
  public:
    static constexpr double kNoticeTime = 1.5;   // game seconds a notice shows
    static constexpr double kLoadDelay = 4.0;    // game seconds before "Level"

    std::int32_t Coins = 0;     // the balance copied at creation, kept in step with buys
    std::int32_t WeaponNo = 0;  // last choice made here
    Ref<ui::Text> menucoin;
    Ref<GameObject> lockmp5, lockShotgun, lockak47, lockm4, locksniper;
    Ref<GameObject> buyMp5, BuyShotgun, BuyAk47, BuyM4, BuySniper;
    Ref<GameObject> purchaseimage;
    Ref<GameObject> nocoinimage;
    Ref<GameObject> LoadingPanel;
    Ref<GameObject> WeaponPanel;

    WeaponManagerManager();
    void Buymp5Gun();
    void BuyShotGun();
    void BuyAk47Gun();
    void Buym4Gun();
    void BuySniperGun();
    void SetWeapon1();
    void SetWeapon2();
    void SetWeapon3();
    void SetWeapon4();
    void SetWeapon5();
    void SetWeapon6();
    void SetWeapon7();
    void Back();
    void InterAds();
    void ObjectSetTrue(GameObject* obj);
    void ObjectSetFalse(GameObject* obj);

  protected:
    void onCreate() override;
    void update() override;

  private:
    struct Offer {
        std::int32_t price;
        const progress::IntKey& key;
        Ref<GameObject> WeaponManagerManager::*lock;
        Ref<GameObject> WeaponManagerManager::*buy;
    };
    static const Offer kOffers[5];

    void buy(const Offer& offer);
    void choose(std::int32_t position);
    Sequence Levels();
    Sequence Purchased();
    Sequence NoCoin();
};

}  // namespace tq
