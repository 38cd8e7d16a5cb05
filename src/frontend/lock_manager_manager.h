#pragma once
// The level screen. For now it holds the current level index, which carries
// the chosen level from this screen into a mission scene.

#include <cstdint>

#include "platform/engine/component.h"

namespace tq {

class LockManagerManager : public Component {
  public:
    // The chosen level, 1..15 once a level has been chosen; 0 until then.
    // Lives for the process and survives every scene load.
    static std::int32_t Levels;
};

}  // namespace tq
