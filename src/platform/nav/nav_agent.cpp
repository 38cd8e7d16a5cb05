/*
 * Passes an agent's requests to the NavWorld of its engine, and answers with neutral values until
 * onEnable has found that world.
 */
#include "platform/nav/nav_agent.h"

#include "platform/engine/engine.h"
#include "platform/nav/nav_world.h"

namespace tq {

void NavAgent::onEnable() {
    world_ = &NavWorld::of(engine());
    world_->agentEnabled(*this);
}

void NavAgent::onDisable() {
    if (world_) world_->agentDisabled(*this);
    hasPath_ = false;
}

bool NavAgent::setDestination(const Vec3& target) {
    if (!world_) {
        // Before the first enabling there is no world to ask, so the target is only kept for
        // destination() and no path is requested.
        destination_ = target;
        return false;
    }
    return world_->requestPath(*this, target);
}

void NavAgent::resetPath() {
    if (world_) world_->cancelPath(*this);
    hasPath_ = false;
}

bool NavAgent::pathPending() const { return world_ && world_->pathPending(*this); }

float NavAgent::remainingDistance() const {
    return world_ ? world_->remainingDistance(*this) : 0.f;
}

Vec3 NavAgent::velocity() const { return world_ ? world_->agentVelocity(*this) : Vec3(0.f); }

}  // namespace tq
