// Stand watch, patrol, ordered moves and the use action.
//
// UNFINISHED placeholder so the library links while these chapters are being
// written; every definition here is replaced by the real one.
#include "ai/ai.h"

namespace tq {

Sequence AI::StandWatch() { co_return; }                 // unfinished
Sequence AI::Patrol() { co_return; }                     // unfinished
void AI::TravelToPoint(const Vec3&) {}                    // unfinished
GameObject* AI::PickNextWaypoint(GameObject*, int) { return nullptr; }  // unfinished
void AI::CommandNPC() {}                                  // unfinished

}  // namespace tq
