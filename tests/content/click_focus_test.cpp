// A mouse press that a widget takes is the widget's alone: driven as the
// window delivers it (the mouse's finger and the "Mouse Left" button in the
// same frame), a click on GOT IT, the pause button or the auto-fire toggle
// fires no round, while the same press on the open view does.
#include <gtest/gtest.h>

#include <string>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/ui/naming.h"
#include "platform/ui/ui_system.h"
#include "progress/mission/mission_flow.h"

namespace tq::test {
namespace {

struct ClickCase {
    std::string name;
    std::string target;  // object path to press on; empty: the open view
    bool acknowledgeFirst;
    bool fires;
};

class ClickFocus : public ::testing::TestWithParam<ClickCase> {
  protected:
    void SetUp() override {
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        ASSERT_TRUE(engine.loadSceneNow(content::kHuntingScene));
        step(60);  // the weapon is ready
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) engine.step(1.0 / 60.0);
    }
    // Press and release as SDL's mouse events arrive: both in one frame.
    void click(Vec2 at) {
        Input& in = engine.input();
        in.setMousePosition(at);
        in.touchDown(Touch::kMouseFinger, at);
        in.press("Mouse Left");
        step(3);
        in.touchUp(Touch::kMouseFinger, at);
        in.release("Mouse Left");
        step(3);
    }
    WeaponState& weapon() {
        auto* rack = engine.findObjectOfType<WeaponRack>();
        EXPECT_NE(rack, nullptr);
        return *rack->currentWeaponState;
    }
    Engine engine{11};
};

TEST_P(ClickFocus, FiresOnlyWhenNoWidgetTakesThePress) {
    const ClickCase& c = GetParam();
    auto* flow = engine.findObjectOfType<MissionFlow>();
    ASSERT_NE(flow, nullptr);
    if (c.acknowledgeFirst) {
        flow->GotIT();
        step(2);
    }
    ui::UiSystem& widgets = ui::UiSystem::of(engine);
    Vec2 at(640.f, 300.f);
    if (!c.target.empty()) {
        GameObject* o = ui::findObject(engine, c.target);
        ASSERT_NE(o, nullptr) << c.target;
        auto r = widgets.screenRect(*o);
        ASSERT_TRUE(r) << c.target << " is not shown";
        at = r->center();
    }
    const int before = weapon().bulletsLeft;
    const int shotsBefore = weapon().shotsFired;
    click(at);
    EXPECT_EQ(weapon().shotsFired - shotsBefore, c.fires ? 1 : 0);
    EXPECT_EQ(before - weapon().bulletsLeft, c.fires ? 1 : 0);
    if (c.target == "ObjectivePanel/Box/GotIT") {
        EXPECT_FALSE(flow->ObjectivePanel->activeSelf());
        EXPECT_TRUE(flow->ControlPanel->activeSelf());
    }
    if (c.target.ends_with("PauseButton")) {
        EXPECT_TRUE(flow->PausePanel->activeSelf());
    }
    // The next press on the view is the game's again.
    if (!c.fires && c.target != "HUD/ControlPanel/PauseButton") {
        if (flow->ObjectivePanel->activeSelf()) flow->GotIT();
        step(30);
        const int shots = weapon().shotsFired;
        click({640.f, 300.f});
        EXPECT_EQ(weapon().shotsFired - shots, 1) << "a later press on the view fires";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Content, ClickFocus,
    ::testing::Values(ClickCase{"GotIt", "ObjectivePanel/Box/GotIT", false, false},
                      ClickCase{"PauseButton", "HUD/ControlPanel/PauseButton", true, false},
                      ClickCase{"AutoFireToggle", "HUD/ControlPanel/AutoFireOn", true, false},
                      ClickCase{"OpenView", "", true, true}),
    [](const ::testing::TestParamInfo<ClickCase>& p) { return p.param.name; });

}  // namespace
}  // namespace tq::test
