#pragma once
// The two mission scenes: the hunting scene (every level, picked by the
// current level index) and the survival scene, both in a meadow ringed by
// forest, with live animals.

namespace tq {
class Engine;
}

namespace tq::content {

// Entries of every per-level array of the hunting scene (indexes 0..15).
inline constexpr int kHuntLevelEntries = 16;
// The survival scene runs at index 1; entries 0 and 1.
inline constexpr int kSurvivalEntries = 2;
// Animals the survival scene starts with; more come in while it runs.
inline constexpr int kSurvivalFirstAnimals = 4;

// What survival holds, as its objective and the level screen say it.
inline constexpr const char* kSurvivalObjective =
    "Survival: 3 deer and a wolf graze in the meadow; 2 more deer and a boar come in from "
    "the woods. Hunt every one: the wolf and the boar will come for you.";

void buildHuntingScene(Engine& engine);
void buildSurvivalScene(Engine& engine);

// How many animals level `index` of the hunting scene holds.
int huntTargetCount(int index);

}  // namespace tq::content
