#pragma once
// A small world of boxes, built in metres, for the physics tests.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace tq::test {

class PhysicsTest : public ::testing::Test {
  protected:
    PhysicsWorld& world() { return PhysicsWorld::of(engine); }

    BoxCollider& box(const std::string& name, const Vec3& position, const Vec3& size, int layer = 0,
                     bool trigger = false) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(position);
        o.setLayer(layer);
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setTrigger(trigger);
        return c;
    }
    // A wall across the +x axis: its near face at x = nearX.
    BoxCollider& wall(const std::string& name, float nearX, int layer = 0, bool trigger = false) {
        return box(name, Vec3(nearX + 0.5f, 0.f, 0.f), Vec3(1.f, 4.f, 4.f), layer, trigger);
    }
    void frame() { engine.step(1.0 / 60.0); }

    Engine engine;
};

}  // namespace tq::test
