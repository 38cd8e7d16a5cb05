#include "content/craft_demo.h"

#include <cmath>

#include "ai/hunt_profile.h"
#include "content/mission_scenes.h"
#include "platform/engine/engine.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/physics/physics_world.h"

namespace tq::content {

namespace {

// Once play begins: the hunter to the far corner, the view on the heart of
// the first deer he can see from there.
class LongShotSetup : public Component {
  protected:
    void update() override {
        // Once the objective is read and play begins.
        if (done_ || !(time().deltaTime > 0.f) || time().timeSinceLevelLoad < 0.5) return;
        PlayerMotor* motor = engine().findObjectOfType<PlayerMotor>();
        LookController* look = engine().findObjectOfType<LookController>();
        if (!motor || !look) return;
        done_ = true;
        // A spot a little over a hundred metres from a deer, inside the
        // meadow's ground, with nothing between the eye and the heart.
        PhysicsWorld& world = PhysicsWorld::of(engine());
        const LayerMask blockers = layerMask({kit::kWorldLayer, kit::kTerrainLayer});
        for (const char* name : {"Deer0", "Deer1", "Deer2"}) {
            GameObject* deer = engine().find(name);
            if (!deer) continue;
            const Vec3 heart = deer->transform().transformPoint(Vec3(0.f, 0.98f, 0.36f));
            for (int step = 0; step < 120 * 5; ++step) {
                const float a = glm::radians(3.f * static_cast<float>(step % 120));
                const float reach = 102.f + 3.f * static_cast<float>(step / 120);
                const Vec3 spot = heart + Vec3(std::sin(a), 0.f, std::cos(a)) * reach;
                if (std::abs(spot.x) > 78.f || std::abs(spot.z) > 78.f) continue;
                motor->teleport(Vec3(spot.x, 20.f, spot.z), 0.f);
                world.syncTransforms();
                RaycastHit ground;
                if (!world.raycast(Vec3(spot.x, 40.f, spot.z), Vec3(0.f, -1.f, 0.f), ground, 80.f,
                                   layerMask({kit::kTerrainLayer}), TriggerHits::Ignore))
                    continue;
                motor->teleport(ground.point, 0.f);
                world.syncTransforms();
                const Vec3 eye = motor->eyePosition();
                if (world.linecast(eye, heart, blockers, TriggerHits::Ignore)) continue;
                const Vec3 d = heart - eye;
                look->setView(glm::degrees(std::atan2(d.x, d.z)),
                              glm::degrees(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z))));
                log().info("craftdemo: aiming at " + std::string(name) + ", " +
                           std::to_string(static_cast<int>(glm::length(d))) + " m");
                return;
            }
        }
        log().info("craftdemo: no deer in sight from a hundred metres");
    }

  private:
    bool done_ = false;
};

}  // namespace

void registerCraftDemo(Engine& engine) {
    engine.registerScene(kCraftDemoScene, kCraftDemoBuildIndex, [](Engine& e) {
        buildHuntingScene(e);
        e.createObject("LongShot").addComponent<LongShotSetup>();
    });
}

}  // namespace tq::content
