#pragma once
// The scene table: every scene the game can load, by name and build index.

#include <string_view>

namespace tq {

class Engine;

namespace content {

// The start-up loading scene and the two mission scenes; names are free,
// their build positions are not.
inline constexpr std::string_view kLoadingScene = "Loading";
inline constexpr std::string_view kSurvivalScene = "Survival";
inline constexpr std::string_view kHuntingScene = "Hunting";
inline constexpr int kLoadingBuildIndex = 0;

// Registers every scene with the engine.
void registerScenes(Engine& engine);
// Creates the objects that live for the whole process (the ads coordinator).
void createPersistentObjects(Engine& engine);

}  // namespace content
}  // namespace tq
