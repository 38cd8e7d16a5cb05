// Fingers in Input, and the touch kit's sticks, buttons and look pad
// turning them into named axes and buttons.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/sdl/sdl_input.h"
#include "platform/touch/touch_button.h"
#include "platform/touch/touch_pad.h"
#include "platform/touch/virtual_stick.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace tq::touch {
namespace {

using Phase = Touch::Phase;

// --- fingers in Input ---------------------------------------------------------------

TEST(InputTouches, PhasesFollowTheFingerFrameByFrame) {
    Input in;
    auto phases = [&] {
        std::vector<std::pair<int, Phase>> out;
        for (const Touch& t : in.touches()) out.emplace_back(t.id, t.phase);
        return out;
    };
    using P = std::vector<std::pair<int, Phase>>;
    in.touchDown(0, {10, 10});
    in.beginFrame();
    EXPECT_EQ(phases(), (P{{0, Phase::Began}}));
    in.beginFrame();
    EXPECT_EQ(phases(), (P{{0, Phase::Stationary}}));
    in.touchMove(0, {15, 12});
    in.touchMove(0, {20, 14});
    in.touchDown(1, {100, 100});
    in.beginFrame();
    EXPECT_EQ(phases(), (P{{0, Phase::Moved}, {1, Phase::Began}}));
    EXPECT_EQ(in.touches()[0].delta, Vec2(10, 4));  // both moves add up
    EXPECT_EQ(in.touches()[0].position, Vec2(20, 14));
    in.touchUp(0, {22, 14});
    in.beginFrame();
    EXPECT_EQ(phases(), (P{{0, Phase::Ended}, {1, Phase::Stationary}}));
    EXPECT_EQ(in.touches()[0].position, Vec2(22, 14));
    in.beginFrame();
    EXPECT_EQ(phases(), (P{{1, Phase::Stationary}}));  // lifted fingers show for one frame
}

TEST(InputTouches, ATapBetweenFramesBeginsThenEnds) {
    Input in;
    in.touchDown(4, {1, 1});
    in.touchUp(4, {1, 1});
    in.touchDown(4, {2, 2});  // and touches again at once
    std::vector<Phase> seen;
    for (int i = 0; i < 4; ++i) {
        in.beginFrame();
        seen.push_back(in.touches().empty() ? Phase::Stationary : in.touches()[0].phase);
    }
    EXPECT_EQ(seen,
              (std::vector<Phase>{Phase::Began, Phase::Ended, Phase::Began, Phase::Stationary}));
    EXPECT_EQ(in.touches()[0].position, Vec2(2, 2));
}

TEST(InputTouches, ClearLiftsEveryFinger) {
    Input in;
    in.touchDown(0, {1, 1});
    in.touchDown(Touch::kMouseFinger, {5, 5});
    in.beginFrame();
    in.clear();  // focus lost
    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 2u);
    for (const Touch& t : in.touches()) EXPECT_EQ(t.phase, Phase::Ended);
    in.beginFrame();
    EXPECT_TRUE(in.touches().empty());
    in.touchMove(0, {3, 3});  // moves and lifts of unknown fingers are dropped
    in.touchUp(0, {3, 3});
    in.beginFrame();
    EXPECT_TRUE(in.touches().empty());
}

// --- SDL events become fingers ------------------------------------------------------

SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(SdlTouch, LeftMouseButtonIsAFinger) {
    Input in;
    sdl::InputBackend devices;
    devices.handle(mouseMotion(5, 5), in);  // moving with the button up is no touch
    devices.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 200), in);
    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].id, Touch::kMouseFinger);
    EXPECT_EQ(in.touches()[0].position, Vec2(100, 200));
    EXPECT_TRUE(in.button("Mouse Left"));
    devices.handle(mouseMotion(110, 190), in);
    devices.handle(mouseButton(SDL_MOUSEBUTTONUP, 110, 190), in);
    in.beginFrame();
    EXPECT_EQ(in.touches()[0].phase, Phase::Ended);
    EXPECT_EQ(in.touches()[0].position, Vec2(110, 190));
}

TEST(SdlTouch, FingersCountOnceAndGetSmallIds) {
    Input in;
    sdl::InputBackend devices;
    // The mouse events SDL makes up from a finger are not a second finger.
    devices.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID), in);
    devices.handle(finger(SDL_FINGERDOWN, 9001, 0.5f, 0.5f), in);
    devices.handle(finger(SDL_FINGERDOWN, 77, 0.1f, 0.1f), in);
    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 2u);
    EXPECT_EQ(in.touches()[0].id, 0);
    EXPECT_EQ(in.touches()[1].id, 1);
    devices.handle(finger(SDL_FINGERUP, 9001, 0.5f, 0.5f), in);
    in.beginFrame();
    in.beginFrame();
    devices.handle(finger(SDL_FINGERDOWN, 5, 0.2f, 0.2f), in);  // takes the freed id
    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 2u);
    EXPECT_EQ(in.touches()[1].id, 0);
    EXPECT_EQ(in.touches()[1].phase, Phase::Began);
}

// --- the kit on a canvas --------------------------------------------------------------

struct KitFixture : ::testing::Test {
    Engine engine;
    ui::UiSystem& ui = ui::UiSystem::of(engine);
    GameObject& canvas = [&]() -> GameObject& {
        GameObject& c = engine.createObject("TouchCanvas");
        c.addComponent<ui::Canvas>();
        return c;
    }();
    Input& in = engine.input();

    template <class T>
    T& control(const char* name, Vec2 at, Vec2 size, Vec2 offset) {
        Engine::Batch batch(engine);
        GameObject& o = engine.createObject(name, &canvas.transform());
        o.addComponent<ui::RectTransform>().place(at, size, offset);
        o.addComponent<ui::Image>().color = {1, 1, 1, 0.3f};
        return o.addComponent<T>();
    }
    // The stick: 200 units wide, centre at (180, 540) on the 1280x720 canvas.
    VirtualStick& stick() {
        return control<VirtualStick>("MoveStick", ui::anchor::kBottomLeft, {200, 200}, {80, -80});
    }
    void frame() { engine.step(1.0 / 60.0); }
};

TEST_F(KitFixture, StickDeflectionBecomesAxes) {
    VirtualStick& s = stick();
    s.deadZone = 0.f;
    struct Case {
        Vec2 finger;  // screen pixels
        Vec2 value;
    } cases[] = {
        {{180, 540}, {0, 0}},
        {{280, 540}, {1, 0}},
        {{230, 540}, {0.5f, 0}},
        {{180, 490}, {0, 0.5f}},
        {{180, 640}, {0, -1}},  // up the screen is +1
        {{480, 540}, {1, 0}},   // far past the rim: full, not more
        {{280, 440}, {0.7071f, 0.7071f}},
    };
    in.touchDown(0, {180, 540});
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.finger.x << "," << c.finger.y);
        in.touchMove(0, c.finger);
        frame();
        EXPECT_NEAR(s.value().x, c.value.x, 1e-3f);
        EXPECT_NEAR(s.value().y, c.value.y, 1e-3f);
        EXPECT_NEAR(in.axis("Horizontal"), c.value.x, 1e-3f);
        EXPECT_NEAR(in.axis("Vertical"), c.value.y, 1e-3f);
    }
    in.touchUp(0, {280, 440});
    frame();
    EXPECT_FALSE(s.held());
    EXPECT_EQ(in.axis("Horizontal"), 0.f);
    EXPECT_EQ(in.axis("Vertical"), 0.f);
}

TEST_F(KitFixture, StickHasADeadZoneAndMovesItsKnob) {
    VirtualStick& s = stick();
    s.deadZone = 0.2f;
    GameObject& knob = engine.createObject("Knob", &s.transform());
    knob.addComponent<ui::RectTransform>().place(ui::anchor::kCenter, {60, 60});
    s.knob = &knob;
    in.touchDown(0, {195, 540});  // 0.15 of the way out
    frame();
    EXPECT_EQ(s.value(), Vec2(0.f));
    in.touchMove(0, {240, 540});  // 0.6 out: (0.6 - 0.2) / 0.8
    frame();
    EXPECT_NEAR(s.value().x, 0.5f, 1e-4f);
    EXPECT_EQ(knob.getComponent<ui::RectTransform>()->anchoredPosition, Vec2(60, 0));
    in.touchMove(0, {180, 300});  // knob stops at the rim
    frame();
    EXPECT_EQ(knob.getComponent<ui::RectTransform>()->anchoredPosition, Vec2(0, -100));
    s.gameObject().setActive(false);  // hidden mid-drag: lets go
    EXPECT_EQ(in.axis("Vertical"), 0.f);
    EXPECT_EQ(knob.getComponent<ui::RectTransform>()->anchoredPosition, Vec2(0, 0));
}

TEST_F(KitFixture, StickWorksInCanvasUnitsOnAnyScreen) {
    ui.setScreenSize(2560, 1440);
    VirtualStick& s = stick();  // now centred at (360, 1080), 400 pixels wide
    s.deadZone = 0.f;
    in.touchDown(0, {360, 1080});
    frame();
    in.touchMove(0, {460, 1080});
    frame();
    EXPECT_NEAR(s.value().x, 0.5f, 1e-4f);
}

TEST_F(KitFixture, StickAndKeyboardFeedTheSameAxisApart) {
    VirtualStick& s = stick();
    s.deadZone = 0.f;
    in.setAxis("Horizontal", -1.f, "keyboard");
    in.touchDown(0, {180, 540});
    frame();
    in.touchMove(0, {230, 540});
    frame();
    EXPECT_NEAR(in.axis("Horizontal"), -0.5f, 1e-4f);
    in.touchUp(0, {230, 540});
    frame();
    EXPECT_EQ(in.axis("Horizontal"), -1.f);  // the stick letting go leaves the key
}

TEST_F(KitFixture, TouchButtonHoldsANamedButtonWhileAFingerStays) {
    auto& fire =
        control<TouchButton>("FireButton", ui::anchor::kBottomRight, {160, 160}, {-40, -40});
    fire.buttonName = "Fire";
    VirtualStick& s = stick();
    // One finger on the stick, another on fire: both work at once.
    in.touchDown(0, {180, 540});
    in.touchDown(1, {1160, 600});
    frame();
    EXPECT_TRUE(fire.held());
    EXPECT_TRUE(s.held());
    frame();  // the press reaches Input's next frame
    EXPECT_TRUE(in.buttonDown("Fire"));
    in.touchMove(1, {700, 300});  // slid off: still held
    frame();
    EXPECT_TRUE(in.button("Fire"));
    in.touchUp(1, {700, 300});
    frame();
    frame();
    EXPECT_TRUE(in.buttonUp("Fire"));
    EXPECT_FALSE(in.button("Fire"));

    in.touchDown(2, {1160, 600});
    frame();
    fire.gameObject().setActive(false);  // hidden while held: released
    EXPECT_FALSE(fire.held());
    frame();  // pressed for one frame, as a quick tap is
    frame();
    EXPECT_FALSE(in.button("Fire"));
}

TEST_F(KitFixture, LookPadDragsLookAndPinchesScroll) {
    auto& pad = control<TouchPad>("LookPad", ui::anchor::kRight, {640, 720}, {0, 0});  // right half
    in.touchDown(0, {900, 300});
    frame();
    in.touchMove(0, {950, 280});
    frame();
    frame();  // deltas show in the frame after the drag
    EXPECT_NEAR(in.axis("Mouse X"), 50 * pad.lookSensitivity, 1e-4f);
    EXPECT_NEAR(in.axis("Mouse Y"), 20 * pad.lookSensitivity, 1e-4f);  // up the screen is +
    frame();
    EXPECT_EQ(in.axis("Mouse X"), 0.f);  // frame-relative: gone once used

    // A second finger: now the two pinch.
    in.touchDown(1, {950, 480});  // 200 apart
    frame();
    EXPECT_EQ(pad.fingers(), 2);
    in.touchMove(1, {950, 580});  // spread to 300
    frame();
    frame();
    EXPECT_NEAR(in.axis("Mouse Scroll Wheel"), 100 * pad.pinchSensitivity, 1e-4f);
    EXPECT_EQ(in.axis("Mouse X"), 0.f);  // pinching does not look
    in.touchMove(0, {950, 430});         // squeeze to 150
    frame();
    frame();
    EXPECT_NEAR(in.axis("Mouse Scroll Wheel"), -150 * pad.pinchSensitivity, 1e-4f);
    in.touchUp(0, {950, 430});
    in.touchUp(1, {950, 580});
    frame();
    EXPECT_EQ(pad.fingers(), 0);
}

}  // namespace
TEST_F(KitFixture, LookPadLeavesTheMouseToItsOwnMotion) {
    auto& pad = control<TouchPad>("LookPad", ui::anchor::kRight, {640, 720}, {0, 0});
    in.touchDown(Touch::kMouseFinger, {900, 300});
    frame();
    in.touchMove(Touch::kMouseFinger, {950, 280});
    frame();
    frame();
    EXPECT_EQ(pad.fingers(), 0);
    EXPECT_EQ(in.axis("Mouse X"), 0.f);
    pad.ignoreMouse = false;  // a desktop build that wants drag-to-look
    in.touchUp(Touch::kMouseFinger, {950, 280});
    frame();
    in.touchDown(Touch::kMouseFinger, {900, 300});
    frame();
    EXPECT_EQ(pad.fingers(), 1);
}

}  // namespace tq::touch
