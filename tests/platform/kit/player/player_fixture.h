#pragma once
// A flat box floor (top at y = 0) and the player built as scenes build it,
// driven through the engine's input at a fixed 1/60 s frame.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/kit/player_builder.h"
#include "platform/kit/player_motor.h"
#include "platform/physics/collider.h"

namespace tq::test {

inline constexpr double kFrame = 1.0 / 60.0;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(200.f, 1.f, 200.f));
    }

    BoxCollider& box(const std::string& name, const Vec3& centre, const Vec3& size) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(centre);
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setStatic(true);
        return c;
    }

    kit::PlayerRig& spawn(const Vec3& at = Vec3(0.f, 0.02f, 0.f), float yaw = 0.f) {
        kit::PlayerSettings s;
        s.position = at;
        s.yaw = yaw;
        rig = kit::buildPlayer(engine, s);
        settle();
        return rig;
    }
    // Lets the body find the ground before a case starts measuring.
    void settle() { run(0.3); }

    void run(double seconds) {
        int frames = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < frames; ++i) engine.step(kFrame);
    }
    void frame() { engine.step(kFrame); }
    // Presses a button for exactly one frame.
    void tap(const char* button) {
        engine.input().tap(button);
        frame();
    }
    void move(float x, float y) {
        engine.input().setAxis("Horizontal", x);
        engine.input().setAxis("Vertical", y);
    }

    Vec3 position() const { return rig.player->transform().position(); }
    PlayerMotor& motor() const { return *rig.motor; }
    static float planar(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

    Engine engine;
    kit::PlayerRig rig;
};

}  // namespace tq::test
