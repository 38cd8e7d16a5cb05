#pragma once
// Settings the game hands the kit at start-up, read where the kit needs them.

#include <functional>

namespace tq::kit {

struct Hooks {
    // True while the player's auto-fire toggle is on; unset means off.
    std::function<bool()> autoFireOn;
};

// The process's hooks (set once by the game; tests set their own).
Hooks& hooks();

}  // namespace tq::kit
