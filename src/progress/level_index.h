#pragma once
// The current level index: the level screen writes it, the mission scenes
// read it. Kept here, below both, so a mission needs nothing of the screen.

#include <cstdint>

namespace tq::progress {

// The chosen level, 1..15 once a level has been chosen; 0 until then.
// Lives for the process and survives every scene load.
inline std::int32_t currentLevelIndex = 0;

}  // namespace tq::progress
