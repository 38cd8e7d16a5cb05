/*
 * Checks the weapon rack and the weapons it holds: which one is in hand at the start, which ones a
 * change may land on, and how shots, reloads and automatic fire behave. The saved choice and the
 * purchases go into the engine's store before the player is built, because the rack picks its
 * first weapon as it starts. The firing tests then call Fire and Reload on the weapon in hand and
 * read the damage from a deer ahead of the camera. Time passes only through frames, so intervals,
 * reloads and weapon changes need enough of them.
 */
#include "combat/combat_fixture.h"

#include <algorithm>
#include <vector>

namespace tq::test {
namespace {

// --- the weapon in hand from "WeaponNo" ---------------------------------------

struct WeaponNoCase {
    int stored;
    int selected;
    bool logged;
};

// The rack has nine weapons, so 0 to 8 are valid. The values -1, 9 and 999 fall outside, select
// position 0 and are logged once.
class WeaponNo : public CombatTest, public ::testing::WithParamInterface<WeaponNoCase> {};

TEST_P(WeaponNo, SelectsTheStoredPositionOrTheFirstWeapon) {
    const WeaponNoCase& c = GetParam();
    engine.store().setInt("WeaponNo", c.stored);
    enterScene(5);
    WeaponRack* rack = player(mainCamera()).rack;
    ASSERT_EQ(rack->weapons.size(), 9u);
    EXPECT_EQ(rack->currentWeapon, c.selected);
    ASSERT_TRUE(rack->currentWeaponState);
    EXPECT_EQ(rack->currentWeaponState.get(), rack->weapons[static_cast<std::size_t>(c.selected)].get());
    for (std::size_t i = 0; i < rack->weapons.size(); ++i) {
        WeaponState& w = *rack->weapons[i];
        // Only the weapon in hand has an active object. The others are inactive but still owned,
        // with a full magazine and a full reserve.
        EXPECT_EQ(w.gameObject().activeSelf(), static_cast<int>(i) == c.selected) << i;
        EXPECT_TRUE(w.haveWeapon) << i;
        EXPECT_EQ(w.bulletsLeft, w.magazineSize) << i;
        EXPECT_EQ(w.ammo, w.maxReserve) << i;
    }
    EXPECT_EQ(logLines->count("\"WeaponNo\""), c.logged ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Stored, WeaponNo,
                         ::testing::Values(WeaponNoCase{0, 0, false}, WeaponNoCase{1, 1, false},
                                           WeaponNoCase{2, 2, false}, WeaponNoCase{5, 5, false},
                                           WeaponNoCase{6, 6, false}, WeaponNoCase{8, 8, false},
                                           WeaponNoCase{-1, 0, true}, WeaponNoCase{9, 0, true},
                                           WeaponNoCase{999, 0, true}),
                         [](const auto& p) {
                             // GoogleTest does not accept a minus sign in a test name, so -1
                             // becomes "minus1".
                             return (p.param.stored < 0 ? "minus" : "") + std::to_string(std::abs(p.param.stored));
                         });

// --- changing weapons: what the shop has not sold is not carried -----------------

struct ChangeCase {
    const char* name;
    std::vector<int> bought;  // of the shop's positions 2..6
    int stored;               // "WeaponNo": in hand at the start
    const char* input;        // a key or button tapped; "wheel": one notch of the wheel
    int inHand;               // afterwards
};

class WeaponChange : public CombatTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(WeaponChange, PassesOverWeaponsNotBought) {
    const ChangeCase& c = GetParam();
    const char* keys[] = {"lockmp5", "lockShotgun", "lockAk47", "lockm4", "lockSniper"};
    // The shop's positions start at 2 and the array at 0, so position 6 takes keys[4],
    // "lockSniper".
    for (int position : c.bought) engine.store().setInt(keys[position - 2], 1);
    engine.store().setInt("WeaponNo", c.stored);
    enterScene(5);
    WeaponRack* rack = nullptr;
    {
        Engine::Batch batch(engine);  // the keys are in place before the rack starts
        rack = player(mainCamera()).rack;
        for (int i = 2; i <= 6; ++i) rack->weapons[static_cast<std::size_t>(i)]->boughtKey = keys[i - 2];
    }
    // Gives the weapon drawn at the start time to settle, so that the input below is not lost in a
    // change still under way.
    frames(60);
    ASSERT_EQ(rack->currentWeapon, c.stored);
    for (int i = 0; i < 9; ++i) {
        // Positions 0, 1, 7 and 8 have no purchase key and are carried in every case. The stored
        // choice is carried even when it was not bought.
        const bool sold = i < 2 || i > 6 ||
                          std::find(c.bought.begin(), c.bought.end(), i) != c.bought.end();
        EXPECT_EQ(rack->carries(i), sold || i == c.stored) << i;
    }
    if (std::string(c.input) == "wheel") {
        // The axis is held for a single frame and then cleared, so the rack sees one notch and not
        // a run of them. A negative value steps forward.
        engine.input().setAxis(axes::kMouseScrollWheel, -1.f);
        frames(1);
        engine.input().setAxis(axes::kMouseScrollWheel, 0.f);
    } else {
        engine.input().tap(c.input);
    }
    frames(60);
    EXPECT_EQ(rack->currentWeapon, c.inHand);
}

// Number keys count from one, so "7" asks for position 6. Stepping forward from 1 with nothing
// bought skips 2 to 6 and lands on 7; with 5 bought it stops there. Stepping back from 7 reaches
// 1, or 2 when that was bought.
const ChangeCase kChanges[] = {
    {"KeySevenWithoutTheSniperRifle", {}, 0, "7", 0},
    {"KeySevenWithTheSniperRifle", {6}, 0, "7", 6},
    {"KeyThreeWithoutTheSubmachineGun", {3, 4}, 1, "3", 1},
    {"WheelPassesOverTheUnbought", {}, 1, "wheel", 7},
    {"WheelStopsAtTheNextBought", {5}, 1, "wheel", 5},
    {"PadForwardPassesOverTheUnbought", {}, 1, "Pad RB", 7},
    {"PadBackPassesOverTheUnbought", {}, 7, "Pad LB", 1},
    {"TouchForwardPassesOverTheUnbought", {}, 1, "NextWeapon", 7},
    {"TouchBackPassesOverTheUnbought", {2}, 7, "PreviousWeapon", 2},
    {"TheStoredChoiceIsInHandUnbought", {}, 6, "1", 0},
};
INSTANTIATE_TEST_SUITE_P(Rack, WeaponChange, ::testing::ValuesIn(kChanges),
                         [](const auto& p) { return std::string(p.param.name); });

// The purchase keys above are tied to positions 2 to 6 by number alone, so reordering the table
// would attach a purchase to a different weapon.
TEST(WeaponTable, TheBuyableWeaponsSitAtTheScreensPositions) {
    EXPECT_EQ(kit::kWeaponTable[2].kind, WeaponState::Kind::Smg);
    EXPECT_EQ(kit::kWeaponTable[3].kind, WeaponState::Kind::Shotgun);
    EXPECT_EQ(kit::kWeaponTable[4].kind, WeaponState::Kind::Rifle);
    EXPECT_EQ(kit::kWeaponTable[5].kind, WeaponState::Kind::Rifle);
    EXPECT_EQ(kit::kWeaponTable[6].kind, WeaponState::Kind::Sniper);
    EXPECT_TRUE(kit::kWeaponTable[6].scoped);
}

// --- firing -------------------------------------------------------------------

// The pistol in hand, ready at once, a target 10 m ahead.
class Firing : public CombatTest {
protected:
    // The order matters: the stored choice comes before the player, and the controller and roster
    // before the deer, so that the deer is listed and its death can reach the controller. Setting
    // readyTime to zero lets the pistol fire without waiting out the draw.
    void SetUp() override {
        engine.store().setInt("WeaponNo", 0);
        enterScene(5);
        hunt = &controller(5);
        roster();
        camera = &mainCamera();
        armed = player(*camera);
        pistol = armed.rack->currentWeaponState;
        pistol->readyTime = 0.f;
        target = &animal("Deer", Vec3(0.f, 0.f, 10.f), 50.f);
        receiver = target->gameObject().getComponent<DamageReceiver>();
        syncPhysics();
        frames(1);
    }
    FakeController* hunt = nullptr;
    render::Camera* camera = nullptr;
    kit::ArmedPlayer armed;
    WeaponState* pistol = nullptr;
    NpcAgent* target = nullptr;
    DamageReceiver* receiver = nullptr;
};

TEST_F(Firing, AShotAlongTheCameraDamagesWhatItHitsAndSpendsARound) {
    pistol->spread = 0.f;
    ASSERT_TRUE(pistol->Fire());
    EXPECT_FLOAT_EQ(receiver->hitPoints, 50.f - pistol->damage);
    EXPECT_EQ(pistol->bulletsLeft, pistol->magazineSize - 1);
    EXPECT_DOUBLE_EQ(pistol->lastShotStartTime, engine.time().time);
    EXPECT_TRUE(pistol->muzzleFlashing());
    // No frame has run since the first shot, so the clock has not moved.
    EXPECT_FALSE(pistol->Fire()) << "the fire interval has not passed";
}

TEST_F(Firing, ShotsAlongAnotherLineMiss) {
    pistol->spread = 0.f;
    // A quarter turn points the camera away from the deer. Fire still returns true, because its
    // result tells whether a shot left the weapon and not whether it hit.
    camera->transform().setEulerAngles(Vec3(0.f, 90.f, 0.f));
    ASSERT_TRUE(pistol->Fire());
    EXPECT_FLOAT_EQ(receiver->hitPoints, 50.f);
}

TEST_F(Firing, KillingTheLastAnimalWinsTheMission) {
    pistol->spread = 0.f;
    // Sixteen frames are 0.25 s, the pistol's fire interval. The result of Fire is ignored because
    // an attempt may fall into a reload, and the limit of 40 ends the loop if the deer never dies.
    for (int i = 0; i < 40 && !receiver->dead; ++i) {
        pistol->Fire();
        frames(16);
    }
    EXPECT_TRUE(receiver->dead);
    EXPECT_EQ(hunt->completes, 1);
}

TEST_F(Firing, AnEmptyMagazineReloadsFromTheReserveAfterTheReloadTime) {
    pistol->bulletsLeft = 0;
    pistol->ammo = 5;
    EXPECT_FALSE(pistol->Fire()) << "no round: the shot becomes a reload";
    EXPECT_TRUE(pistol->reloading);
    EXPECT_FALSE(pistol->Reload()) << "one reload at a time";
    // Stops about two frames short of the reload time, and the four frames further down carry the
    // clock past it. The margin on both sides absorbs the rounding of the division.
    frames(static_cast<int>(pistol->reloadTime / kDt) - 2);
    EXPECT_TRUE(pistol->reloading);
    EXPECT_FALSE(pistol->Fire());
    frames(4);
    EXPECT_FALSE(pistol->reloading);
    // The reserve held only 5 rounds, so the reload moves those and leaves the reserve empty.
    EXPECT_EQ(pistol->bulletsLeft, 5);
    EXPECT_EQ(pistol->ammo, 0);
    // Firing first leaves 4 rounds, so the magazine is not full and the refusal below can only
    // come from the empty reserve.
    EXPECT_TRUE(pistol->Fire());
    EXPECT_FALSE(pistol->Reload()) << "nothing left in reserve";
}

TEST_F(Firing, AFullMagazineDoesNotReload) {
    EXPECT_FALSE(pistol->Reload());
    EXPECT_FALSE(pistol->reloading);
}

TEST_F(Firing, AFreshlyDrawnWeaponWaitsForItsReadyTime) {
    armed.rack->selectWeapon(2);
    // Long enough for the change to finish, but not for the new weapon's own ready time, which is
    // why its first attempt is refused.
    frames(static_cast<int>(armed.rack->switchDuration / kDt) + 2);
    WeaponState* smg = armed.rack->currentWeaponState;
    ASSERT_EQ(armed.rack->currentWeapon, 2);
    EXPECT_FALSE(pistol->gameObject().activeSelf());
    EXPECT_FALSE(pistol->Fire()) << "a weapon put away never fires";
    EXPECT_FALSE(smg->Fire());
    frames(static_cast<int>(smg->readyTime / kDt) + 1);
    EXPECT_TRUE(smg->Fire());
}

TEST_F(Firing, ADeadPlayerCannotFire) {
    armed.vitals->ApplyDamage(1000.f);
    EXPECT_FALSE(pistol->Fire());
}

TEST_F(Firing, TheShotgunsPelletsSpreadButLandTogetherUpClose) {
    armed.rack->selectWeapon(3);
    frames(64);
    WeaponState* shotgun = armed.rack->currentWeaponState;
    ASSERT_EQ(shotgun->pellets, 8);
    // Raised so that the deer survives all eight pellets and the whole sum can be read from its
    // hit points.
    receiver->hitPoints = 1000.f;
    target->transform().setPosition(Vec3(0.f, 0.f, 3.f));
    syncPhysics();
    ASSERT_TRUE(shotgun->Fire());
    EXPECT_FLOAT_EQ(receiver->hitPoints, 1000.f - 8.f * shotgun->damage);
}

// --- automatic fire -----------------------------------------------------------

enum class Hook { On, Off, Unset };

struct AutoFireCase {
    const char* name;
    const char* tag;
    float distance;  // to the target's near face, metres
    // Unset installs no function at all, which must count as switched off.
    Hook hook;
    bool fires;
};

class AutoFire : public Firing, public ::testing::WithParamInterface<AutoFireCase> {};

TEST_P(AutoFire, FiresOnlyAtFleshOrMetalInRangeWhileTheToggleIsOn) {
    const AutoFireCase& c = GetParam();
    target->gameObject().setTag(c.tag);
    // The distance is meant to the near face, so the centre goes half a metre further back. The
    // cases at 59 m and 61 m close in on the range limit from both sides.
    target->transform().setPosition(Vec3(0.f, 0.f, c.distance + 0.5f));
    syncPhysics();
    if (c.hook != Hook::Unset) {
        const bool on = c.hook == Hook::On;
        // The value is captured by copy because the hook is called later, after this block and its
        // local variable have ended.
        kit::hooks().autoFireOn = [on] { return on; };
    }
    frames(2);
    // The vitals count the shots they asked for and the pistol the shots it fired; both must agree
    // with the case.
    EXPECT_EQ(armed.vitals->autoFireShots > 0, c.fires);
    EXPECT_EQ(pistol->shotsFired > 0, c.fires);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoFire,
    ::testing::Values(AutoFireCase{"flesh", "Flesh", 10.f, Hook::On, true},
                      AutoFireCase{"metal", "Metal", 10.f, Hook::On, true},
                      AutoFireCase{"fleshAtTheLimit", "Flesh", 59.f, Hook::On, true},
                      AutoFireCase{"otherTag", "Wood", 10.f, Hook::On, false},
                      AutoFireCase{"untagged", "Untagged", 10.f, Hook::On, false},
                      AutoFireCase{"beyondRange", "Flesh", 61.f, Hook::On, false},
                      AutoFireCase{"toggleOff", "Flesh", 10.f, Hook::Off, false},
                      AutoFireCase{"noHook", "Metal", 10.f, Hook::Unset, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Firing, AutoFireKeepsToTheWeaponsFireRate) {
    kit::hooks().autoFireOn = [] { return true; };
    // Keeps the deer alive throughout, so that automatic fire does not stop for lack of a target.
    receiver->hitPoints = 100000.f;
    const int shotsBefore = pistol->shotsFired;
    frames(64);  // one second at a 0.25 s interval
    EXPECT_EQ(pistol->shotsFired - shotsBefore, 4);
    EXPECT_EQ(armed.vitals->autoFireShots, 4);
}

TEST_F(Firing, AutoFireStopsWithTheRoundsAndWaitsForTheReload) {
    kit::hooks().autoFireOn = [] { return true; };
    receiver->hitPoints = 100000.f;
    pistol->bulletsLeft = 2;
    // Four intervals fit into these frames, so it is the two remaining rounds and not the fire
    // rate that hold the count at 2.
    frames(64);
    EXPECT_EQ(pistol->shotsFired, 2);
    // Either state is accepted, so the test does not depend on whether the reload ends within
    // these frames.
    EXPECT_TRUE(pistol->reloading || pistol->bulletsLeft == pistol->magazineSize);
}

}  // namespace
}  // namespace tq::test
