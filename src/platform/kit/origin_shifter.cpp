/*
 * Stores the current game time as the last recentre's, moving nothing.
 */
#include "platform/kit/origin_shifter.h"

#include "platform/engine/time.h"

namespace tq {

void OriginShifter::markRecentred() { lastRecentreTime = time().time; }

}  // namespace tq
