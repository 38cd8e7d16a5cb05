#pragma once
// The trophy lodge's records, kept in the progress store under keys of
// their own ("trophy." ...): per species the kills, the longest clean shot
// and the best zone a kill was made in; per level the stars earned. A
// stored value outside its range (a hand-edited file) is ignored at load
// with one log line, as if absent.

#include <cstdint>
#include <string>
#include <string_view>

namespace tq {
class Log;
class ProgressStore;
}  // namespace tq

namespace tq::progress {

// Best first: a heart-and-lungs kill beats a head shot, which beats the body.
enum class TrophyZone : std::int32_t { None = 0, HeartLungs = 1, Head = 2, Body = 3, Legs = 4 };
// "Heart and lungs", "Head", "Body", "Legs"; "" for None.
const char* trophyZoneName(TrophyZone zone);

struct SpeciesRecord {
    std::int32_t count = 0;         // kills
    std::int32_t longestClean = 0;  // metres; 0 with no clean kill
    TrophyZone bestZone = TrophyZone::None;
};

// The level's stars as bits; a level's stars are the bits set.
inline constexpr std::int32_t kStarWon = 1;     // the level was won
inline constexpr std::int32_t kStarClean = 2;   // won with every kill clean
inline constexpr std::int32_t kStarNoMiss = 4;  // won without a missed shot
inline constexpr std::int32_t kStarBitsMax = 7;
int starCount(std::int32_t bits);

// Keys: "trophy.<species>.count|longest|zone" and "trophy.level<N>.stars"
// (N the level index; survival is "trophy.survival.stars").
std::string speciesKey(std::string_view species, std::string_view field);
std::string levelStarsKey(int level);
inline constexpr std::string_view kSurvivalStarsKey = "trophy.survival.stars";
// 1 (default) plays the replay of clean long shots; 0 turns it off.
inline constexpr std::string_view kKillCameraKey = "trophy.killcam";

SpeciesRecord readSpeciesRecord(const ProgressStore& store, std::string_view species, Log& log);
// One kill: `metres` counts toward the longest only when clean.
void recordKill(ProgressStore& store, std::string_view species, bool clean, float metres,
                TrophyZone zone, Log& log);
std::int32_t readStars(const ProgressStore& store, std::string_view key, Log& log);
// Keeps every star ever earned on the level.
void recordStars(ProgressStore& store, std::string_view key, std::int32_t bits, Log& log);
bool killCameraOn(const ProgressStore& store, Log& log);

}  // namespace tq::progress
