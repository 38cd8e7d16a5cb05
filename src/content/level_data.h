#pragma once
// The hunting levels as data: one entry of data/levels.toml per level index
// (0..15), read and checked here, built by level_world.h. A file that cannot
// be used gives one error naming the file, the line and the key, and the
// hunt falls back to entry 0 as written in code (kDefaultLevel).
//
// Distances in metres on the level's ground plane (x right, z forward, the
// terrain centred on the origin), angles in degrees, times of day in hours.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/species.h"

namespace tq::content {

inline constexpr int kLevelEntries = 16;

struct LevelPit {  // a quarry: a round pit with cliff walls, a lake in its floor
    bool present = false;
    float x = 0.f, z = 0.f;
    float radius = 30.f;  // of the rim [Limit: 8..80]
    float depth = 10.f;   // rim to floor [Limit: 2..30]
    bool lake = false;    // water over the floor's middle
};

struct LevelRiver {  // a river running along z, at x = offset + sway
    bool present = false;
    float offset = 0.f;     // x where it crosses z = 0
    float width = 8.f;      // of the water [Limit: 2..30]
    float depth = 1.5f;     // below the banks [Limit: 0.5..6]
    float sway = 6.f;       // how far it bends either way
    float crossingZ = 0.f;  // a ford of shallow stones at this z
};

struct LevelTerrain {
    float size = 160.f;      // side of the square ground [Limit: 80..320]
    std::uint32_t seed = 1;  // of the noise and the scatter
    float noise = 1.2f;      // height of the rolling noise [Limit: 0..12]
    float rim = 9.f;         // rise of the hills round the play area [Limit: 0..40]
    float ridges = 0.f;      // height of the ridges running across [Limit: 0..25]
    float snowLine = -1.f;   // ground above this height is snow; < 0: none
    std::array<float, 3> grass{0.36f, 0.53f, 0.25f};  // colour of the flats
    std::array<float, 3> rock{0.50f, 0.48f, 0.45f};   // colour of the slopes
    LevelPit pit;
    LevelRiver river;
};

enum class TreeType { Pine, Birch, DeadPine };
struct Clearing {
    float x = 0.f, z = 0.f, radius = 10.f;
};
struct LevelVegetation {
    std::vector<TreeType> kinds{TreeType::Pine};
    int trees = 90;    // [Limit: 0..600]
    int bushes = 0;    // low cover [Limit: 0..400]
    int rocks = 12;    // boulders [Limit: 0..200]
    std::vector<Clearing> clearings;  // kept free of trees and bushes
};

enum class Weather { Clear, Mist, Rain, Snow };
struct LevelSky {
    float timeOfDay = 12.f;  // hours [Limit: 0..24]: the sun's height and colour
    float fogStart = 30.f;   // metres
    float fogEnd = 170.f;    // metres [Limit: > fogStart]
    std::array<float, 3> fogColor{0.74f, 0.80f, 0.84f};
    Weather weather = Weather::Clear;
    bool playerLight = false;  // a light carried with the player (dusk, night)
};

struct LevelPond {
    bool present = false;
    float x = 0.f, z = 0.f, radius = 5.f;  // [Limit: radius 2..20]
};

enum class AnimalRole { Watch, Patrol, Hunt };
struct AnimalGroup {
    Species species = Species::Deer;
    int count = 1;           // [Limit: 1..12]
    float x = 0.f, z = 0.f;  // where the group stands
    float spread = 4.f;      // metres between its animals
    AnimalRole role = AnimalRole::Watch;
    float route = 6.f;       // radius of a patrol's loop
};

struct LevelWind {
    float directionDeg = 0.f;  // where it blows towards, clockwise from +z
    float strength = 0.f;      // [Limit: 0..1]
};

struct LevelEntry {
    std::string name = "The meadow";
    std::string tense;  // a line the objective adds when the level starts hot
    LevelTerrain terrain;
    LevelVegetation vegetation;
    LevelSky sky;
    LevelPond pond;
    std::vector<AnimalGroup> animals;
    float startX = 0.f, startZ = -20.f, startYaw = 0.f;
    std::array<float, 3> cameraStart{0.f, 13.f, -46.f};
    std::array<float, 3> cameraEnd{0.f, 6.f, -18.f};
    LevelWind wind;

    int animalCount() const;
    bool hasPredators() const;
};

// Entry 0 as built in code: the gentle default, and the fallback.
const LevelEntry& kDefaultLevel();

struct LevelFile {
    std::array<LevelEntry, kLevelEntries> entries;  // every index filled
    std::string error;  // empty when read: else "file:line: key: what is wrong"
};

// Reads `text` as the file `fileName`. Any fault: `error` says it and every
// entry is kDefaultLevel().
LevelFile parseLevels(std::string_view text, std::string_view fileName);
LevelFile readLevelsFile(const std::filesystem::path& path);

// data/levels.toml of the game: read once, logged once when it is wrong.
const LevelFile& gameLevels();
// The entry of level index `index`; outside 0..15, entry 0.
const LevelEntry& levelEntry(int index);
// Its wind, as the file gives it.
inline const LevelWind& levelWindOf(int index) { return levelEntry(index).wind; }
// Where the game's data files live (the source tree's data/ or the
// installed share folder).
std::filesystem::path dataFile(std::string_view name);

// Words for the texts: "3 deer", "a wolf", "2 wolves and a boar".
std::string speciesWord(Species s, int count);
// The objective: what the level holds and where.
std::string objectiveText(int index, const LevelEntry& entry);
// "DEER", "WOLF" ...: the most telling species of the entry (a predator if
// it has one), for the level tiles.
std::string tileSpecies(const LevelEntry& entry);

}  // namespace tq::content
