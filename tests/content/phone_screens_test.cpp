// The mission scenes on phone screens: once the objective is read, every
// shown widget lies inside the safe area (the window less a notch) and every
// touch control, shown once the player touches the screen, is at least 9 mm
// at the phone's DPI and overlaps no other control.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/touch/touch_button.h"
#include "platform/touch/touch_pad.h"
#include "platform/touch/virtual_stick.h"
#include "platform/ui/button.h"
#include "platform/ui/naming.h"
#include "platform/ui/ui_system.h"
#include "progress/mission/mission_flow.h"

namespace tq::test {
namespace {

struct Phone {
    int width, height;
    float dpi;  // a phone of that many pixels: 2400x1080 at 6.6", 1600x720 at 6.5", 1280x720 at 5"
};

struct PhoneCase {
    std::string scene;
    Phone phone;
    int notch;  // left inset, window pixels
};

std::string caseName(const ::testing::TestParamInfo<PhoneCase>& info) {
    const PhoneCase& c = info.param;
    return c.scene + "_" + std::to_string(c.phone.width) + "x" + std::to_string(c.phone.height) +
           (c.notch ? "_notch" + std::to_string(c.notch) : "");
}

std::vector<PhoneCase> phoneCases() {
    std::vector<PhoneCase> out;
    for (std::string_view scene : {content::kHuntingScene, content::kSurvivalScene})
        for (Phone p : {Phone{2400, 1080, 400.f}, Phone{1600, 720, 270.f}, Phone{1280, 720, 294.f}})
            for (int notch : {0, 120}) out.push_back({std::string(scene), p, notch});
    return out;
}

std::string pathOf(const GameObject& o) {
    std::string p = o.name();
    for (const Transform* t = o.transform().parent(); t; t = t->parent())
        p = t->gameObject().name() + "/" + p;
    return p;
}

bool isTouchControl(const GameObject& o) {
    return o.getComponent<touch::TouchButton>() || o.name() == "StickBase" ||
           o.name() == "PauseButton" || o.name().starts_with("AutoFire");
}

class PhoneScreens : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(PhoneScreens, KeepTheHudInsideTheSafeAreaAndFingerSized) {
    const PhoneCase& c = GetParam();
    Engine engine{7};
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    ui::UiSystem& widgets = ui::UiSystem::of(engine);
    widgets.setScreenSize(c.phone.width, c.phone.height);
    widgets.setSafeArea({c.notch, 0, 0, 0});
    widgets.setDpi(c.phone.dpi);
    ASSERT_TRUE(engine.loadSceneNow(c.scene));
    engine.step(1.0 / 60.0);
    auto* flow = engine.findObjectOfType<MissionFlow>();
    ASSERT_NE(flow, nullptr);
    // The objective's button pressed with a finger: the touch controls show.
    GameObject* gotIt = ui::findObject(engine, "ObjectivePanel/Box/GotIT");
    ASSERT_NE(gotIt, nullptr);
    const auto at = widgets.screenRect(*gotIt);
    ASSERT_TRUE(at);
    engine.input().touchDown(0, at->center());
    engine.step(1.0 / 60.0);
    engine.input().touchUp(0, at->center());
    for (int i = 0; i < 3; ++i) engine.step(1.0 / 60.0);
    ASSERT_FALSE(flow->ObjectivePanel->activeSelf());

    const float left = static_cast<float>(c.notch);
    const float right = static_cast<float>(c.phone.width);
    const float bottom = static_cast<float>(c.phone.height);
    const float finger = 9.f * c.phone.dpi / 25.4f;
    constexpr float kSlack = 0.01f;  // float rounding of units and back
    std::vector<std::string> controls;
    std::vector<std::pair<std::string, ui::Rect>> rects;
    for (const ui::UiSystem::Element& e : widgets.layout()) {
        const ui::Rect& r = e.pixels;
        const std::string name = pathOf(*e.object);
        EXPECT_GE(r.min.x, left - kSlack) << name;
        EXPECT_GE(r.min.y, -kSlack) << name;
        EXPECT_LE(r.max().x, right + kSlack) << name;
        EXPECT_LE(r.max().y, bottom + kSlack) << name;
        if (!isTouchControl(*e.object)) continue;
        controls.push_back(e.object->name());
        for (const auto& [other, o] : rects)
            EXPECT_FALSE(r.min.x < o.max().x - 0.5f && o.min.x < r.max().x - 0.5f &&
                         r.min.y < o.max().y - 0.5f && o.min.y < r.max().y - 0.5f)
                << name << " overlaps " << other;
        rects.emplace_back(name, r);
        EXPECT_GE(std::min(r.size.x, r.size.y), finger)
            << name << " is " << r.size.x << "x" << r.size.y << " px";
        // Fingers land on what is drawn there (the stick's base on its zone).
        GameObject* hit = widgets.hitTest(r.center());
        const GameObject* catcher = e.object->name() == "StickBase"
                                        ? &e.object->transform().parent()->gameObject()
                                        : e.object;
        EXPECT_TRUE(hit == catcher || (hit && hit->transform().parent() == &catcher->transform()))
            << name << " under " << (hit ? pathOf(*hit) : "nothing");
    }
    std::sort(controls.begin(), controls.end());
    EXPECT_EQ(controls,
              (std::vector<std::string>{"Aim", "AutoFireOn", "Binoculars", "CameraToggle",
                                        "Crouch", "Fire", "Jump", "Lure", "NextWeapon",
                                        "PauseButton", "Reload", "Sprint", "StickBase", "Use"}));
}

INSTANTIATE_TEST_SUITE_P(Content, PhoneScreens, ::testing::ValuesIn(phoneCases()), caseName);

}  // namespace
}  // namespace tq::test
