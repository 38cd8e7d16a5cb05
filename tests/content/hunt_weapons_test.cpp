// The hunt hands over only what the shop has sold: the number keys pick the
// weapon at their position when it is bought (or free), and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/kit/weapon_rack.h"
#include "progress/mission/hunt_mission.h"

namespace tq::test {
namespace {

struct HuntWeaponCase {
    const char* name;
    const char* bought;  // the shop's key set to 1, or nullptr
    const char* key;     // tapped in the hunt
    int inHand;
};

class HuntWeapons : public ::testing::TestWithParam<HuntWeaponCase> {};

TEST_P(HuntWeapons, AreThoseTheShopSold) {
    const HuntWeaponCase& c = GetParam();
    Engine engine{5};
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    engine.store().setInt("WeaponNo", 0);
    if (c.bought) engine.store().setInt(c.bought, 1);
    ASSERT_TRUE(engine.loadSceneNow(5));
    engine.findObjectOfType<InGameManager>()->GotIT();
    for (int i = 0; i < 30; ++i) engine.step(1.0 / 60);
    auto* rack = engine.findObjectOfType<WeaponRack>();
    ASSERT_NE(rack, nullptr);
    ASSERT_EQ(rack->currentWeapon, 0);
    engine.input().tap(c.key);
    for (int i = 0; i < 60; ++i) engine.step(1.0 / 60);
    EXPECT_EQ(rack->currentWeapon, c.inHand);
}

INSTANTIATE_TEST_SUITE_P(
    Content, HuntWeapons,
    ::testing::Values(HuntWeaponCase{"UnboughtSniperRifle", nullptr, "7", 0},
                      HuntWeaponCase{"BoughtSniperRifle", "lockSniper", "7", 6},
                      HuntWeaponCase{"UnboughtSubmachineGun", "lockSniper", "3", 0},
                      HuntWeaponCase{"BoughtSubmachineGun", "lockmp5", "3", 2},
                      HuntWeaponCase{"FreeSecondWeapon", nullptr, "2", 1},
                      HuntWeaponCase{"FreeEighthWeapon", nullptr, "8", 7}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq::test
