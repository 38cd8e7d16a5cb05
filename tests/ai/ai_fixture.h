#pragma once
// A small hunting ground for the animal tests: a flat yard (top at y = 0)
// with its navigation mesh baked, the roster, and the player built as the
// mission scenes build it (body, camera with CameraControl, weapons), at a
// fixed 1/64 s frame. Animals are built like the scenes' animals: a body box
// on the animals' layer, a navigation agent, an animator with the five
// locomotion parameters, the agent, its damage receiver and its weapon.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "camera/camera_control.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/kit/arm_player.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_builder.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"

namespace tq {

// Private state the tests set or read directly.
struct AITestAccess {
    static float& shootAngle(AI& a) { return a.shootAngle; }
    static float& stepInterval(AI& a) { return a.stepInterval; }
    static bool& attackFinished(AI& a) { return a.attackFinished; }
    static bool& pursueTarget(AI& a) { return a.pursueTarget; }
    static audio::AudioSource* footsteps(AI& a) { return a.footstepsFx; }
    static const RaycastHit& attackHit(AI& a) { return a.attackHit; }
};

namespace test {

inline std::shared_ptr<const AnimatorController> animalLocomotion() {
    auto c = std::make_shared<AnimatorController>("animal");
    for (const char* p : {"Idle", "Walk", "Run", "Attacking", "Dead"}) c->parameter(p);
    c->state("Idle", 1.f);
    return c;
}

class AITest : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 64.0;  // exact in binary: times land on frames
    static constexpr int kScene = 3;           // a scene with no mission controller

    AITest() {
        engine.log().addSink(logLines);
        engine.registerScene("Yard", kScene, [](Engine&) {});
        EXPECT_TRUE(engine.loadSceneNow(kScene));
    }

    // --- the world
    BoxCollider& solid(const std::string& name, const Vec3& centre, const Vec3& size,
                       int layer = kit::kWorldLayer) {
        GameObject& o = engine.createObject(name);
        o.setLayer(layer);
        o.transform().setPosition(centre);
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setStatic(true);
        return c;
    }
    // Ground, roster, player; the mesh baked from the ground.
    void yard(bool withRoster = true, bool withPlayer = true) {
        solid("Ground", Vec3(0.f, -0.5f, 0.f), Vec3(80.f, 1.f, 80.f), kit::kTerrainLayer);
        if (withRoster) roster = &engine.createObject("NPC Manager").addComponent<NpcRoster>();
        if (withPlayer) buildPlayer(Vec3(0.f, 0.f, -20.f));
        NavWorld::of(engine).bake();
    }
    void buildPlayer(const Vec3& at, bool withCameraControl = true) {
        Engine::Batch batch(engine);
        kit::PlayerSettings s;
        s.position = at;
        rig = kit::buildPlayer(engine, s);
        arms = kit::armPlayer(engine, *rig.player, *rig.weapons);
        if (withCameraControl) {
            CameraControl& view = rig.camera->addComponent<CameraControl>();
            view.playerObj = rig.player;
            view.weaponObj = rig.weapons;
        }
    }

    // --- animals
    using Setup = std::function<void(AI&)>;
    // An animal at `at` (feet), facing +z; `setup` runs before it comes to life.
    AI& animal(const std::string& name, const Vec3& at, const Setup& setup = {},
               bool separateModel = false) {
        Engine::Batch batch(engine);
        GameObject& o = engine.createObject(name);
        o.setLayer(kit::kNpcLayer);
        o.transform().setPosition(at);
        auto& body = o.addComponent<BoxCollider>();
        body.setSize(Vec3(0.8f, 1.f, 1.2f));
        body.setCenter(Vec3(0.f, 0.5f, 0.f));
        o.addComponent<NavAgent>();
        GameObject* model = &o;
        if (separateModel) {
            model = &engine.createObject(name + " Model", &o.transform());
            model->transform().setLocalPosition(Vec3(0.f));
        }
        model->addComponent<Animator>(animalLocomotion());
        AI& ai = o.addComponent<AI>();
        ai.objectWithAnims = model;
        o.addComponent<DamageReceiver>();
        o.addComponent<NpcWeapon>();
        if (setup) setup(ai);
        return ai;
    }
    // Lets an animal finish its spawn and the settling second after it, then
    // stops its loops so the test alone drives its senses.
    void settleAndHold(AI& a) {
        run(1.25);
        ASSERT_GT(a.spawnedAt(), 0.0) << "the animal never finished its spawn";
        a.stopAllSequences();
    }

    // --- the player
    GameObject& player() const { return *rig.player; }
    PlayerMotor& motor() const { return *rig.motor; }
    WeaponState& weapon() const { return *arms.rack->currentWeaponState; }
    // Puts the player's feet at `at` now, colliders posed for the next query.
    void placePlayer(const Vec3& at) {
        player().transform().setPosition(at);
        PhysicsWorld::of(engine).syncTransforms();
    }
    static Vec3 playerEye(const Vec3& feet) { return feet + Vec3(0.f, 0.25f * 1.8f, 0.f); }

    // --- time
    double now() { return engine.time().time; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
    void run(double seconds) { frames(static_cast<int>(seconds / kDt + 0.5)); }

    audio::ClipPtr clip(const std::string& name) {
        return audio::AudioClip::create(name, std::vector<std::int16_t>(800, 0), 1, 8000,
                                        engine.log());
    }
    static bool param(AI& a, const char* name) { return a.AnimatorComponent->getBool(name); }

    Engine engine;
    std::shared_ptr<CaptureSink> logLines = std::make_shared<CaptureSink>();
    NpcRoster* roster = nullptr;
    kit::PlayerRig rig;
    kit::ArmedPlayer arms;
};

}  // namespace test
}  // namespace tq
