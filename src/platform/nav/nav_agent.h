#pragma once
// Walks its object over the navigation mesh toward a destination, at its
// speed and acceleration, turning to face its motion, and steering around
// other agents.
//
// Enabling places the agent on the nearest mesh point within
// placementDistance (an agent with no mesh point in reach stays off the
// mesh and never moves); disabling takes it off. Moving the object by hand
// places the agent again where it was put. Settings are read every frame.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace tq {

class NavWorld;

class NavAgent : public Component {
  public:
    // --- settings
    float speed = 3.5f;             // top speed, metres per second
    float acceleration = 8.f;       // metres per second squared, also braking
    float angularSpeed = 120.f;     // turning toward the motion, degrees per second
    float stoppingDistance = 0.f;   // arrives this far from the destination, metres
    float radius = 0.5f;            // kept from other agents, metres
    float height = 2.f;             // metres
    float placementDistance = 2.f;  // how far enabling looks for the mesh, metres
    bool isStopped = false;         // brakes to a halt; keeps the path

    // Heads for `target` (world, metres): whether it can be reached is known
    // now, and the crowd then finds the way (see pathPending). False, with
    // hasPath() false, when the agent is off the mesh or the target cannot
    // be reached.
    bool setDestination(const Vec3& target);
    // The destination on the mesh (the requested point until one is found).
    const Vec3& destination() const { return destination_; }
    void resetPath();

    // A path to the destination is being followed (false once arrived).
    bool hasPath() const { return hasPath_; }
    // The crowd is still finding the whole way (the agent walks the first
    // stretch meanwhile).
    bool pathPending() const;
    bool isOnNavMesh() const { return crowdIndex_ >= 0; }
    // Metres along the path to the destination; 0 without a path.
    float remainingDistance() const;
    // World, metres per second.
    Vec3 velocity() const;

  protected:
    void onEnable() override;
    void onDisable() override;

  private:
    friend class NavWorld;
    NavWorld* world_ = nullptr;
    int crowdIndex_ = -1;
    int enabledSlot_ = -1;  // place in the world's list of enabled agents
    bool unwatched_ = false;  // out of every view: steers cheaply (see NavWorld)
    Vec3 destination_{0.f};
    Vec3 placedAt_{0.f};  // where the agent last put its object
    bool hasPath_ = false;
    bool finalApproach_ = false;  // on the last straight leg, steered by velocity
};

}  // namespace tq
