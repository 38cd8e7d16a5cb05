// The sniper's scope: each zoom step narrows the view and the last comes
// back round to the first; the view drifts with the breath until it is
// held; while scoped only FIRE, AIM, ZOOM and BREATH of the touch controls show.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/render/camera.h"
#include "platform/ui/naming.h"
#include "progress/mission/mission_flow.h"

namespace tq::test {
namespace {

// Each test starts in its own engine, past the objective and with the sniper in hand. rack and
// zoom point at objects of the loaded scene, so a test that loads another must find them again.
class Scope : public ::testing::Test {
  protected:
    void SetUp() override {
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        ASSERT_TRUE(engine.loadSceneNow(content::kHuntingScene));
        step(1);
        engine.findObjectOfType<MissionFlow>()->GotIT();
        // A finger first, so the touch controls are in play.
        engine.input().touchDown(3, {640.f, 360.f});
        step(1);
        engine.input().touchUp(3, {640.f, 360.f});
        rack = engine.findObjectOfType<WeaponRack>();
        zoom = engine.findObjectOfType<AimZoom>();
        ASSERT_TRUE(rack && zoom);
        // Owning comes before selecting. Should the rack hold several snipers, the last one
        // selected wins; the 120 frames after the loop, two seconds, let the change finish before
        // the kind is checked.
        for (int i = 0; i < static_cast<int>(rack->weapons.size()); ++i)
            if (WeaponState* w = rack->weapons[static_cast<std::size_t>(i)];
                w->kind == WeaponState::Kind::Sniper) {
                w->haveWeapon = true;
                rack->selectWeapon(i);
            }
        step(120);
        ASSERT_EQ(rack->currentWeaponState->kind, WeaponState::Kind::Sniper);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) engine.step(1.0 / 60.0);
    }
    float fov() { return render::Camera::main(engine)->fieldOfView; }
    // A missing control reads as false just like a hidden one, and so does one whose parent is
    // inactive.
    bool shown(const std::string& control) {
        GameObject* o = ui::findObject(engine, "HUD/ControlPanel/Buttons/" + control);
        return o && o->activeInHierarchy();
    }
    Engine engine{9};
    WeaponRack* rack = nullptr;
    AimZoom* zoom = nullptr;
};

TEST_F(Scope, ZoomStepsNarrowTheViewAndComeBackRound) {
    const float normal = fov();
    engine.input().press("Mouse Right");
    step(90);
    ASSERT_TRUE(zoom->scopeOverlay);
    const float aimed = rack->currentWeaponState->aimFov;
    std::vector<float> seen{fov()};
    // One tap for each step, so the last tap goes past the end. With three steps seen holds four
    // views: aimed, two narrower ones, then aimed again.
    for (std::size_t i = 1; i <= zoom->scopeSteps.size(); ++i) {
        engine.input().tap("X");
        step(90);
        seen.push_back(fov());
        EXPECT_TRUE(zoom->scopeOverlay) << "step " << i;
    }
    EXPECT_NEAR(seen[0], aimed, 0.05f);
    // Each factor applies to the aimed view, not to the step before: an aimFov of 20 with a factor
    // of 0.5 gives 10.
    for (std::size_t i = 1; i < zoom->scopeSteps.size(); ++i) {
        EXPECT_NEAR(seen[i], aimed * zoom->scopeSteps[i], 0.05f) << "step " << i;
        EXPECT_LT(seen[i], seen[i - 1]) << "step " << i;
    }
    EXPECT_NEAR(seen.back(), aimed, 0.05f) << "the last step wraps to the first";
    engine.input().release("Mouse Right");
    step(90);
    EXPECT_NEAR(fov(), normal, 0.05f);
}

TEST_F(Scope, TheBreathDriftsTheViewUntilHeld) {
    auto* look = engine.findObjectOfType<LookController>();
    ASSERT_NE(look, nullptr);
    engine.input().press("Mouse Right");
    step(90);
    float drift = 0.f;
    // Sway can pass through zero, so a single frame proves little; the largest sum over two
    // seconds is kept.
    for (int i = 0; i < 120; ++i) {
        step(1);
        drift = std::max(drift, std::fabs(look->swayPitch) + std::fabs(look->swayYaw));
    }
    EXPECT_GT(drift, 0.05f);
    engine.input().press("Left Alt");
    step(30);
    EXPECT_TRUE(zoom->holdingBreath);
    EXPECT_LT(std::fabs(look->swayPitch) + std::fabs(look->swayYaw), 0.01f);
    // Left Alt stays down, so the hold has to end by its time limit. Seconds become frames at 60 a
    // second: a limit of 4 would wait 250 frames, on top of the 30 already passed.
    step(static_cast<int>(zoom->holdBreathSeconds * 60.f) + 10);
    EXPECT_FALSE(zoom->holdingBreath) << "a breath is held only so long";
}

TEST_F(Scope, OnlyTheScopesTouchControlsShowWhileScoped) {
    // The state before aiming, so that the checks below show a change: Reload goes and Zoom comes.
    EXPECT_TRUE(shown("Reload"));
    EXPECT_FALSE(shown("Zoom"));
    engine.input().press("Mouse Right");
    step(90);
    // The mouse's button is not a finger: touch again to keep the controls.
    engine.input().touchDown(3, {640.f, 360.f});
    step(1);
    engine.input().touchUp(3, {640.f, 360.f});
    step(2);
    for (const char* c : {"Fire", "Aim", "Zoom", "HoldBreath"}) EXPECT_TRUE(shown(c)) << c;
    for (const char* c : {"Reload", "Jump", "Crouch", "Sprint", "NextWeapon", "CameraToggle", "Use"})
        EXPECT_FALSE(shown(c)) << c;
    // Looked up directly because shown() would also report a missing stick as hidden.
    GameObject* stick = ui::findObject(engine, "HUD/ControlPanel/MoveStick");
    ASSERT_NE(stick, nullptr);
    EXPECT_FALSE(stick->activeInHierarchy());
}

}  // namespace
}  // namespace tq::test
