// Attack loop, attack sequence and the turn sequence.
//
// UNFINISHED placeholder so the library links while this chapter is being
// written; every definition here is replaced by the real one.
#include "ai/ai.h"

namespace tq {

Sequence AI::AttackTarget() { co_return; }  // unfinished
Sequence AI::Shoot() { co_return; }         // unfinished
Sequence AI::RotateTowards(Vec3, float, float, bool) { co_return; }  // unfinished

}  // namespace tq
