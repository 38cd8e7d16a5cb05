#pragma once
// A small mission world for the combat tests: an active scene with a build
// index, fake mission controllers that count the kit's calls, the roster, a
// main camera at the origin looking along +z, an armed player, and targets.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/kit/arm_player.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/mission_controller.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"

namespace tq::test {

class FakeController : public MissionController {
public:
    explicit FakeController(int index) : index_(index) {}
    int missionBuildIndex() const override { return index_; }
    void CompleteGame() override { ++completes; }
    void FailedGame() override { ++fails; }
    int completes = 0;
    int fails = 0;

private:
    int index_;
};

// An agent that records the kit's orders instead of walking.
class RecordingAgent : public NpcAgent {
public:
    void GoToPosition(const Vec3& position, bool runToPos) override {
        ++moves;
        lastMove = position;
        lastRun = runToPos;
        NpcAgent::GoToPosition(position, runToPos);
    }
    void CommandNPC() override { ++commands; }
    int moves = 0;
    Vec3 lastMove{0.f};
    bool lastRun = false;
    int commands = 0;
};

inline std::shared_ptr<const AnimatorController> animalController() {
    auto c = std::make_shared<AnimatorController>("animal");
    for (const char* p : {"Idle", "Walk", "Run", "Attacking", "Dead"}) c->parameter(p);
    c->state("Idle", 1.f);
    return c;
}

class CombatTest : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 64.0;  // exact in binary: fire intervals land on frames

    CombatTest() {
        engine.log().addSink(logLines);
        for (int index : {3, 4, 5}) engine.registerScene("Scene" + std::to_string(index), index, [](Engine&) {});
    }
    ~CombatTest() override { kit::hooks() = {}; }

    void enterScene(int index) { ASSERT_TRUE(engine.loadSceneNow(index)); }

    FakeController& controller(int index) {
        GameObject& o = engine.createObject("Controller" + std::to_string(index));
        return o.addComponent<FakeController>(index);
    }
    NpcRoster& roster() {
        GameObject& o = engine.createObject("NPC Manager");
        return o.addComponent<NpcRoster>();
    }
    render::Camera& mainCamera() {
        GameObject& o = engine.createObject("Main Camera");
        o.setTag("MainCamera");
        return o.addComponent<render::Camera>();
    }
    // An animal standing at `position`: a 1 m box tagged `tag`, on the animals' layer.
    template <class Agent = NpcAgent>
    Agent& animal(const std::string& name, const Vec3& position, float hitPoints = 100.f,
                  const std::string& tag = kit::kFleshTag) {
        Engine::Batch batch(engine);  // wired before anything is created
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(position);
        o.setTag(tag);
        o.setLayer(kit::kNpcLayer);
        o.addComponent<BoxCollider>();
        o.addComponent<Animator>(animalController());
        auto& agent = o.addComponent<Agent>();
        o.addComponent<DamageReceiver>().hitPoints = hitPoints;
        return agent;
    }
    // The player below the camera, its weapons in a holder under the camera.
    kit::ArmedPlayer player(render::Camera& camera, float hitPoints = 100.f) {
        Engine::Batch batch(engine);
        GameObject& p = engine.createObject("Player");
        p.setTag("Player");
        p.setLayer(kit::kPlayerBodyLayer);
        p.transform().setPosition(camera.transform().position() - Vec3(0.f, 1.6f, 0.f));
        auto& body = p.addComponent<CapsuleCollider>();
        body.setRadius(0.35f);
        body.setHeight(1.8f);
        body.setCenter(Vec3(0.f, 0.9f, 0.f));
        input = &p.addComponent<InputMapper>();
        GameObject& holder = engine.createObject("Weapons", &camera.transform());
        return kit::armPlayer(engine, p, holder, hitPoints);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
    void syncPhysics() { PhysicsWorld::of(engine).syncTransforms(); }

    Engine engine;
    std::shared_ptr<CaptureSink> logLines = std::make_shared<CaptureSink>();
    InputMapper* input = nullptr;
};

}  // namespace tq::test
