#pragma once
// A flat yard (top at y = 0) with a wall across its middle, for the
// navigation tests. The wall spans x in [-0.5, 0.5], z in [-6, 6].

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"

namespace tq::test {

class NavTest : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.f / 60.f;

    NavWorld& nav() { return NavWorld::of(engine); }

    BoxCollider& solid(const std::string& name, const Vec3& center, const Vec3& size) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(center);
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setStatic(true);
        return c;
    }
    void yard() {
        solid("Ground", Vec3(0.f, -0.5f, 0.f), Vec3(30.f, 1.f, 30.f));
        solid("Wall", Vec3(0.f, 1.f, 0.f), Vec3(1.f, 2.f, 12.f));
    }
    NavAgent& agent(const std::string& name, const Vec3& at) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(at);
        return o.addComponent<NavAgent>();
    }
    void run(float seconds) {
        for (float t = 0.f; t < seconds; t += kDt) engine.step(kDt);
    }
    // Seconds until the agent's path ends, or -1 if it has not within `limit`.
    float timeToArrive(NavAgent& a, float limit) {
        for (float t = 0.f; t < limit; t += kDt) {
            engine.step(kDt);
            if (!a.hasPath()) return t + kDt;
        }
        return -1.f;
    }

    Engine engine;
};

}  // namespace tq::test
