#pragma once
// Every progress key the game stores, with its reader's default and range,
// and the scene names and build positions by which screens hand over.
// Keys are only ever overwritten, never removed.

#include <climits>
#include <cstdint>
#include <string_view>

namespace tq::progress {

struct IntKey {
    std::string_view name;
    std::int32_t fallback;  // what a reader uses when the key is absent
    std::int32_t min;       // the range the game itself writes
    std::int32_t max;
};

// The coin balance; never negative in play.
inline constexpr IntKey kCoins{"Coins", 0, 0, INT32_MAX};
// Number of unlocked hunting levels (absent: one level open).
inline constexpr IntKey kLevel{"level", 1, 1, 16};
// The level screen's page choice reads "level" with this default instead.
inline constexpr std::int32_t kLevelPageFallback = 0;
// Position in the weapon rack of the weapon carried into a mission.
inline constexpr IntKey kWeaponNo{"WeaponNo", 0, 0, 8};
// 1 once the buyable weapon is bought.
inline constexpr IntKey kLockMp5{"lockmp5", 0, 0, 1};
inline constexpr IntKey kLockShotgun{"lockShotgun", 0, 0, 1};
inline constexpr IntKey kLockAk47{"lockAk47", 0, 0, 1};
inline constexpr IntKey kLockM4{"lockm4", 0, 0, 1};
inline constexpr IntKey kLockSniper{"lockSniper", 0, 0, 1};
// 0 = sound on, 1 = off; other values leave the setting as it is.
inline constexpr IntKey kSound{"sound", 0, 0, 1};
// 1 once the privacy notice has been accepted.
inline constexpr IntKey kPolicy{"policy", 0, 0, 1};
// 1 once the daily-reward date has been seeded.
inline constexpr IntKey kFirstBonus{"firstbonus", 0, 0, 1};
// Calendar day (0..6) whose reward is claimed next.
inline constexpr IntKey kBonusDay{"BonusDay", 0, 0, 6};
// Days claimed in the current cycle (0..6; the display accepts 7).
inline constexpr IntKey kBonusTaken{"bonustaken", 0, 0, 7};
// The first-person kit's own setting: wave displays only for 2.
inline constexpr IntKey kGameType{"Game Type", 0, 0, INT32_MAX};

// Local date and time of the last daily claim, "M/D/YYYY h:mm:ss AM|PM";
// tested for presence.
inline constexpr std::string_view kDailyBonus = "DailyBonus";
// Seeded on the first run so that the first check finds a claim due.
inline constexpr std::string_view kDailyBonusSeed = "3/14/2023 3:50:00 PM";

// Weapon prices, in coins, of the five buyable weapons.
inline constexpr std::int32_t kPriceMp5 = 2000;
inline constexpr std::int32_t kPriceShotgun = 2500;
inline constexpr std::int32_t kPriceAk47 = 3000;
inline constexpr std::int32_t kPriceM4 = 3500;
inline constexpr std::int32_t kPriceSniper = 4000;

// Coins paid for a won mission.
inline constexpr std::int32_t kMissionReward = 500;

// Every integer key, for tools and tests that walk them all.
inline constexpr IntKey kIntKeys[] = {kCoins,      kLevel,    kWeaponNo,   kLockMp5, kLockShotgun,
                                      kLockAk47,   kLockM4,   kLockSniper, kSound,   kPolicy,
                                      kFirstBonus, kBonusDay, kBonusTaken, kGameType};

}  // namespace tq::progress

namespace tq {
class ProgressStore;
namespace progress {
// An integer key read with its own default.
std::int32_t read(const ProgressStore& store, const IntKey& key);
void write(ProgressStore& store, const IntKey& key, std::int32_t value);
}  // namespace progress
}  // namespace tq

namespace tq::scenes {
// Loaded by name.
inline constexpr std::string_view kMenu = "Menu";
inline constexpr std::string_view kWeapon = "Weapon";
inline constexpr std::string_view kLevel = "Level";
// Fixed build positions; the kit picks the mission controller by them.
inline constexpr int kSurvivalBuildIndex = 4;
inline constexpr int kHuntingBuildIndex = 5;
}  // namespace tq::scenes
