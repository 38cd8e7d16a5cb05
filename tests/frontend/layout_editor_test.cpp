// The touch layout editor, driven as a player would (fingers on its discs,
// its buttons clicked): a control dragged, resized or mirrored is saved,
// shows there in the next hunt, and RESET with SAVE restores the defaults.
#include <gtest/gtest.h>

#include <string>

#include "content/scenes.h"
#include "frontend/touch_controls.h"
#include "frontend/touch_layout.h"
#include "frontend/touch_layout_editor.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/store.h"
#include "platform/ui/button.h"
#include "platform/ui/naming.h"
#include "platform/ui/ui_system.h"
#include "progress/mission/mission_flow.h"

namespace tq::test {
namespace {

// One edit of Fire with its expected outcome. The fields combine freely in the test body, but each
// row below uses just one kind of change, so a failure points at one feature.
struct EditCase {
    const char* name;
    Vec2 dragTo;  // fraction of the screen; negative: no drag
    int bigger;   // BIGGER presses on Fire
    bool mirror;
    bool onAnother;  // dropped over another control: saved back at its default
};

// Pins the screen at 1600 by 720 pixels and 270 dpi, because the expected positions and the growth
// per press are computed from those numbers.
class LayoutEditor : public ::testing::TestWithParam<EditCase> {
  protected:
    void SetUp() override {
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        ui::UiSystem::of(engine).setScreenSize(1600, 720);
        ui::UiSystem::of(engine).setDpi(270.f);
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine.step(1.0 / 60.0);
    }
    // The ASSERT leaves only this helper, not the calling test: a button that can't be found is
    // reported with the lookup's reason and the test carries on.
    void click(const std::string& op) {
        ui::ButtonLookup b = ui::findButtonToClick(engine, op);
        ASSERT_NE(b.button, nullptr) << b.why;
        b.button->click();
        step(2);
    }
    // Settings is made active and given two frames before its EditTouchLayout button is looked up.
    void openEditor() {
        ASSERT_TRUE(engine.loadSceneNow("Menu"));
        step(2);
        ui::findObject(engine, "Settings")->setActive(true);
        step(2);
        click("EditTouchLayout");
    }
    // Where the hunt's FIRE sits once a finger has shown the controls.
    ui::Rect fireInHunt() {
        // EXPECT is used throughout because gtest's fatal assertions need a void function. If Fire
        // is missing, an empty Rect is returned and the caller's comparisons go on with it.
        EXPECT_TRUE(engine.loadSceneNow(content::kHuntingScene));
        step();
        engine.findObjectOfType<MissionFlow>()->GotIT();
        engine.input().touchDown(4, {800.f, 40.f});
        step();
        engine.input().touchUp(4, {800.f, 40.f});
        step(3);
        GameObject* fire = ui::findObject(engine, "HUD/ControlPanel/Buttons/Fire");
        EXPECT_NE(fire, nullptr);
        auto r = fire ? ui::UiSystem::of(engine).screenRect(*fire) : std::nullopt;
        EXPECT_TRUE(r);
        return r ? *r : ui::Rect{};
    }
    Engine engine{4};
};

TEST_P(LayoutEditor, SavesWhatWasChangedAndResetRestores) {
    const EditCase& c = GetParam();
    const ui::Rect before = fireInHunt();
    openEditor();
    auto* editor = engine.findObjectOfType<TouchLayoutEditor>();
    ASSERT_NE(editor, nullptr);
    ui::UiSystem& ui = ui::UiSystem::of(engine);
    const Vec2 screen(1600.f, 720.f);
    // A negative x means the case has no drag; y is not looked at.
    if (c.dragTo.x >= 0.f) {
        GameObject* handle = ui::findObject(engine, "LayoutEditor/Board/Fire");
        ASSERT_NE(handle, nullptr);
        const auto r = ui.screenRect(*handle);
        ASSERT_TRUE(r);
        // Press, move and release each get a frame of their own. The target is a fraction times
        // the screen: {0.35, 0.3} is released at pixel (560, 216).
        engine.input().touchDown(0, r->center());
        step();
        engine.input().touchMove(0, c.dragTo * screen);
        step();
        engine.input().touchUp(0, c.dragTo * screen);
        step();
    }
    for (int i = 0; i < c.bigger; ++i) click("LayoutBigger");
    if (c.mirror) click("LayoutMirror");
    click("LayoutSave");
    click("LayoutDone");

    const ui::Rect after = fireInHunt();
    // The drop at {0.6, 0.42}, pixel (960, 302), is expected to leave no trace: Fire must sit at
    // its default again.
    if (c.onAnother) {
        EXPECT_NEAR(after.center().x, before.center().x, 1.f);
        EXPECT_NEAR(after.center().y, before.center().y, 1.f);
    } else if (c.dragTo.x >= 0.f) {
        EXPECT_NEAR(after.center().x, c.dragTo.x * screen.x, 2.f);
        EXPECT_NEAR(after.center().y, c.dragTo.y * screen.y, 2.f);
    }
    if (c.bigger > 0) {
        // 270 / 25.4 is about 10.6 pixels to a millimetre. Three presses must therefore widen Fire
        // by more than 0.9 * 3 * 10.6, about 28.7 pixels, or just under a millimetre a press.
        EXPECT_GT(after.size.x, before.size.x + 0.9f * static_cast<float>(c.bigger) * 270.f / 25.4f);
    }
    if (c.mirror) {
        EXPECT_NEAR(after.center().x, screen.x - before.center().x, 2.f);
    }

    // RESET and SAVE: FIRE is back where it began.
    openEditor();
    click("LayoutReset");
    // The mirrored case presses the mirror button a second time, so the return to the old side is
    // checked for RESET and that press together, not for RESET alone.
    if (c.mirror) click("LayoutMirror");
    click("LayoutSave");
    const ui::Rect restored = fireInHunt();
    EXPECT_NEAR(restored.center().x, before.center().x, 1.f);
    EXPECT_NEAR(restored.center().y, before.center().y, 1.f);
    EXPECT_NEAR(restored.size.x, before.size.x, 1.f);
}

INSTANTIATE_TEST_SUITE_P(Frontend, LayoutEditor,
                         ::testing::Values(EditCase{"dragged", {0.35f, 0.3f}, 0, false, false},
                                           EditCase{"droppedOnUse", {0.6f, 0.42f}, 0, false, true},
                                           EditCase{"resized", {-1.f, -1.f}, 3, false, false},
                                           EditCase{"mirrored", {-1.f, -1.f}, 0, true, false}),
                         [](const ::testing::TestParamInfo<EditCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq::test
