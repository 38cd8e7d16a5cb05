#pragma once
// The game's six species by name and role. Their numbers, bodies and sounds
// are in animals.h; this header stands alone so that the levels reader
// needs nothing else.

#include <optional>
#include <string_view>

namespace tq::content {

enum class Species { Deer, Wolf, Boar, Elk, Hare, Bear };
inline constexpr int kSpeciesCount = 6;
inline constexpr Species kAllSpecies[kSpeciesCount] = {Species::Deer, Species::Elk,
                                                       Species::Hare, Species::Wolf,
                                                       Species::Boar, Species::Bear};

// "deer", "elk", "hare", "wolf", "boar", "bear": the names the data files use.
constexpr std::string_view speciesKey(Species s) {
    switch (s) {
        case Species::Deer: return "deer";
        case Species::Wolf: return "wolf";
        case Species::Boar: return "boar";
        case Species::Elk: return "elk";
        case Species::Hare: return "hare";
        case Species::Bear: return "bear";
    }
    return "deer";
}

constexpr std::optional<Species> speciesNamed(std::string_view key) {
    for (Species s : kAllSpecies)
        if (speciesKey(s) == key) return s;
    return std::nullopt;
}

// Predators go for the player; prey are what he hunts.
constexpr bool isPredator(Species s) {
    return s == Species::Wolf || s == Species::Boar || s == Species::Bear;
}

}  // namespace tq::content
