// Buttons: bindings by operation name, the interactable flag, pointer
// presses and hit testing of what lies on top.

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/ui/naming.h"
#include "ui_fixture.h"

namespace tq::ui::testing {
namespace {

using Calls = std::vector<std::string>;

TEST_F(UiFixture, ClickRunsBoundOperationsInOrder) {
    Button& b = button("Ok", anchor::kCenter, {200, 80}, "GotIT");
    b.bind(recorder, "SetLevel7");
    EXPECT_TRUE(b.boundTo("SetLevel7"));
    EXPECT_FALSE(b.boundTo("Home"));
    EXPECT_TRUE(b.click());
    EXPECT_EQ(recorder.calls, (Calls{"GotIT", "SetLevel7"}));
}

TEST_F(UiFixture, ClickIsRefusedWithTheReason) {
    Button& b = button("Ok", anchor::kCenter, {200, 80}, "GotIT");
    GameObject& panel = canvasObject;
    struct Case {
        const char* what;
        std::function<void()> set, reset;
        const char* reason;
    } cases[] = {
        {"not interactable", [&] { b.interactable = false; }, [&] { b.interactable = true; },
         "is not interactable"},
        {"parent hidden", [&] { panel.setActive(false); }, [&] { panel.setActive(true); },
         "is hidden"},
        {"disabled", [&] { b.setEnabled(false); }, [&] { b.setEnabled(true); }, "is disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_FALSE(b.click());
        EXPECT_NE(b.refusal().find(c.reason), std::string::npos) << b.refusal();
        EXPECT_NE(b.refusal().find("\"Ok\""), std::string::npos);
        c.reset();
        EXPECT_EQ(b.refusal(), "");
    }
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(UiFixture, ClickOnAGoneTargetIsLogged) {
    auto sink = std::make_shared<CaptureSink>();
    engine.log().addSink(sink);
    Button& b = button("Ok", anchor::kCenter, {200, 80}, nullptr);
    auto& target = engine.createObject("Gone").addComponent<Recorder>();
    b.bind(target, "GotIT");
    engine.destroy(&target.gameObject());
    frame();
    EXPECT_TRUE(b.click());
    EXPECT_TRUE(sink->contains("the target of \"GotIT\" is gone"));
}

TEST_F(UiFixture, PointerClicksWhenReleasedOverTheButton) {
    button("Ok", anchor::kCenter, {200, 80}, "GotIT");  // 540..740 x 320..400
    struct Case {
        const char* what;
        Vec2 from, to;
        int clicks;
    } cases[] = {
        {"tap inside", {640, 360}, {640, 360}, 1},
        {"slide within", {560, 330}, {720, 390}, 1},
        {"slide off", {640, 360}, {640, 500}, 0},
        {"slide on", {640, 500}, {640, 360}, 0},
        {"just outside the right edge", {740, 360}, {740, 360}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.calls.clear();
        drag(c.from, c.to);
        EXPECT_EQ(static_cast<int>(recorder.calls.size()), c.clicks);
    }
}

TEST_F(UiFixture, TwoFingersPressTwoButtonsAtOnce) {
    button("A", anchor::kLeft, {200, 80}, "GotIT");       // 0..200
    button("B", anchor::kRight, {200, 80}, "SetLevel7");  // 1080..1280
    // Two fingers press both buttons at once; each click is its own.
    engine.input().touchDown(0, {100, 360});
    engine.input().touchDown(1, {1180, 360});
    frame();
    engine.input().touchUp(1, {1180, 360});
    engine.input().touchUp(0, {100, 360});
    frame();
    std::sort(recorder.calls.begin(), recorder.calls.end());
    EXPECT_EQ(recorder.calls, (Calls{"GotIT", "SetLevel7"}));
}

TEST_F(UiFixture, ATapWithinOneFrameStillClicks) {
    button("Ok", anchor::kCenter, {200, 80}, "GotIT");
    engine.input().touchDown(3, {640, 360});
    engine.input().touchUp(3, {640, 360});
    frame();
    EXPECT_TRUE(recorder.calls.empty());  // down this frame, up the next
    frame();
    EXPECT_EQ(recorder.calls, (Calls{"GotIT"}));
}

TEST_F(UiFixture, NonInteractableButtonTakesNoPress) {
    Button& b = button("Ok", anchor::kCenter, {200, 80}, "GotIT");
    b.interactable = false;
    engine.input().touchDown(0, {640, 360});
    frame();
    EXPECT_FALSE(b.pressed());
    // Made interactable while the finger is still down: the old press counts for nothing.
    b.interactable = true;
    engine.input().touchUp(0, {640, 360});
    frame();
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(UiFixture, PressedLookFollowsTheFinger) {
    Button& b = button("Ok", anchor::kCenter, {200, 80}, "GotIT");
    EXPECT_EQ(b.tint(), b.normalColor);
    engine.input().touchDown(0, {640, 360});
    frame();
    EXPECT_TRUE(b.pressed());
    EXPECT_EQ(b.tint(), b.pressedColor);
    engine.input().touchMove(0, {640, 600});
    frame();
    EXPECT_FALSE(b.pressed());  // dragged off: released there would not click
    engine.input().touchMove(0, {650, 360});
    frame();
    EXPECT_TRUE(b.pressed());
    b.gameObject().setActive(false);  // hidden while held: the press is forgotten
    b.gameObject().setActive(true);
    EXPECT_FALSE(b.pressed());
    engine.input().touchUp(0, {650, 360});
    frame();
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(UiFixture, HitTestFindsWhatIsOnTop) {
    Button& below = button("Below", anchor::kCenter, {300, 300}, "GotIT");
    Button& above = button("Above", anchor::kCenter, {100, 100}, "SetLevel7");
    GameObject& label = engine.createObject("Label", &above.transform());
    label.addComponent<Text>().text = "Go";

    EXPECT_EQ(ui.buttonAt({640, 360}), &above);  // later sibling draws on top
    EXPECT_EQ(ui.buttonAt({520, 360}), &below);  // only the big one reaches here
    EXPECT_EQ(ui.buttonAt({100, 100}), nullptr);
    // The label lets the pointer through to its button.
    EXPECT_EQ(ui.hitTest({640, 360}), &above.gameObject());

    // A greyed button on top still covers what lies beneath it.
    above.interactable = false;
    EXPECT_EQ(ui.buttonAt({640, 360}), nullptr);
    above.interactable = true;

    // A panel shown over both blocks them; hidden, it lets them through.
    GameObject& panel = widget("Panel", anchor::kCenter, {1280, 720});
    panel.addComponent<Image>().color = {0, 0, 0, 0.5f};
    EXPECT_EQ(ui.hitTest({640, 360}), &panel);
    EXPECT_EQ(ui.buttonAt({640, 360}), nullptr);
    tapAt({640, 360});
    EXPECT_TRUE(recorder.calls.empty());
    panel.setActive(false);
    EXPECT_EQ(ui.buttonAt({640, 360}), &above);
    // An image that is not a raycast target does not block.
    panel.getComponent<Image>()->raycastTarget = false;
    panel.setActive(true);
    EXPECT_EQ(ui.buttonAt({640, 360}), &above);
}

TEST_F(UiFixture, ButtonOnAPanelShowsAndHidesWithIt) {
    GameObject& panel = widget("CompletedPanel", anchor::kCenter, {600, 400});
    panel.addComponent<Image>();
    button("next", anchor::kBottom, {200, 80}, "GotIT", &panel);  // 540..740 x 480..560
    panel.setActive(false);
    tapAt({640, 520});
    EXPECT_TRUE(recorder.calls.empty());
    panel.setActive(true);
    tapAt({640, 520});
    EXPECT_EQ(recorder.calls, (Calls{"GotIT"}));
}

// --- naming and finding a button to click ------------------------------------------

TEST_F(UiFixture, IndexedNamesAreFoundByName) {
    EXPECT_EQ(indexed("Lock", 0), "Lock[0]");
    EXPECT_EQ(indexed("Maps", 13), "Maps[13]");
    GameObject& lock = widget(indexed("Lock", 3), anchor::kCenter, {10, 10});
    EXPECT_EQ(engine.find("Lock[3]"), &lock);
    EXPECT_EQ(engine.find("Canvas/Lock[3]"), &lock);
}

TEST_F(UiFixture, FindButtonToClickPrefersAnUsableBindingThenNames) {
    GameObject& pause = widget("PausePanel", anchor::kCenter, {600, 400});
    GameObject& done = widget("CompletedPanel", anchor::kCenter, {600, 400});
    Button& hiddenHome = button("home", anchor::kCenter, {100, 50}, "GotIT", &pause);
    Button& shownHome = button("home", anchor::kCenter, {100, 50}, "GotIT", &done);
    Button& greyed = button("SoundOff", anchor::kTop, {100, 50}, "ClickSoundOff");
    greyed.interactable = false;
    pause.setActive(false);

    struct Case {
        const char* name;
        Button* expected;
        const char* why;  // part of the reason when none
    } cases[] = {
        {"GotIT", &shownHome, ""},                  // the shown one of two bound
        {"CompletedPanel/home", &shownHome, ""},    // by path
        {"PausePanel/home", nullptr, "is hidden"},  // by path, hidden
        {"ClickSoundOff", nullptr, "is not interactable"},
        {"SoundOff", nullptr, "is not interactable"},  // by name
        {"Canvas", nullptr, "has no button"},
        {"Nothing", nullptr, "no button is bound to \"Nothing\" and no object has that name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonLookup r = findButtonToClick(engine, c.name);
        EXPECT_EQ(r.button, c.expected);
        EXPECT_NE(r.why.find(c.why), std::string::npos) << r.why;
    }
    EXPECT_EQ(buttonsBoundTo(engine, "GotIT"), (std::vector<Button*>{&hiddenHome, &shownHome}));
    // With the only bound button hidden, the refusal names it.
    done.setActive(false);
    EXPECT_NE(findButtonToClick(engine, "GotIT").why.find("\"home\" is hidden"), std::string::npos);
}

}  // namespace
}  // namespace tq::ui::testing
