#pragma once
// Keeps the world near the origin on large maps. Our maps are small enough
// for 32-bit positions, so it never recentres; the camera still reads the
// time of the last recentre to snap its smoothing after one.

#include "platform/engine/component.h"

namespace tq {

class OriginShifter : public Component {
public:
    // Game time of the last recentre; long ago means never.
    double lastRecentreTime = -1.0e6;

    // Stamps a recentre done by whoever moved the world.
    void markRecentred();
};

}  // namespace tq
