// Canvas scaling and rect layout at several screen sizes.

#include <cmath>

#include "ui_fixture.h"

namespace tq::ui::testing {
namespace {

void expectRect(const Rect& r, Vec2 min, Vec2 size) {
    EXPECT_NEAR(r.min.x, min.x, 0.01f);
    EXPECT_NEAR(r.min.y, min.y, 0.01f);
    EXPECT_NEAR(r.size.x, size.x, 0.01f);
    EXPECT_NEAR(r.size.y, size.y, 0.01f);
}

struct ScreenCase {
    int width, height;
    float match;
    float scale;  // expected pixels per canvas unit
};

class CanvasScale : public UiFixture, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(CanvasScale, WidgetsKeepTheirPlaceAndProportions) {
    const ScreenCase c = GetParam();
    canvas.matchWidthOrHeight = c.match;
    ui.setScreenSize(c.width, c.height);
    EXPECT_NEAR(canvas.scaleFor(c.width, c.height), c.scale, 1e-3f);

    GameObject& corner = widget("Corner", anchor::kBottomRight, {200, 80}, {-20, -20});
    GameObject& panel = engine.createObject("Panel", &canvasObject.transform());
    panel.addComponent<RectTransform>().stretch(10, 20, 30, 40);
    GameObject& inner = widget("Inner", anchor::kTopLeft, {50, 50}, {5, 5}, &panel);

    const float s = c.scale;
    const Vec2 screen(static_cast<float>(c.width), static_cast<float>(c.height));
    // Pinned 20 units in from the bottom-right corner, whatever the screen.
    expectRect(*ui.screenRect(corner), screen - Vec2(220, 100) * s, Vec2(200, 80) * s);
    // Stretched with its margins scaled, the rest following the screen.
    expectRect(*ui.screenRect(panel), Vec2(10, 20) * s, screen - Vec2(40, 60) * s);
    expectRect(*ui.screenRect(inner), Vec2(15, 25) * s, Vec2(50, 50) * s);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasScale,
                         ::testing::Values(ScreenCase{1280, 720, 0.5f, 1.f},
                                           ScreenCase{2560, 1440, 0.5f, 2.f},
                                           ScreenCase{640, 360, 0.f, 0.5f},
                                           // a 20:9 phone: width, height, or between
                                           ScreenCase{2400, 1080, 0.f, 1.875f},
                                           ScreenCase{2400, 1080, 1.f, 1.5f},
                                           ScreenCase{2400, 1080, 0.5f, std::sqrt(1.875f * 1.5f)}));

// A phone's notch or rounded corners: canvases lay out in what the insets
// leave, scaled for that size, and fingers find the widgets where they are drawn.
TEST_F(UiFixture, CanvasesLayOutInTheSafeAreaAndFingersFindThem) {
    struct Case {
        const char* name;
        int width, height;
        UiSystem::Insets insets;
        Rect safe;
    } cases[] = {
        {"notch on the left", 2400, 1080, {120, 0, 0, 0}, {{120, 0}, {2280, 1080}}},
        {"top and right", 1600, 720, {0, 40, 80, 0}, {{0, 40}, {1520, 680}}},
        {"negative insets are none", 1280, 720, {-30, -1, 0, 0}, {{0, 0}, {1280, 720}}},
        // More than the screen: a pixel each way stays, the left inset first.
        {"too wide", 1280, 720, {2000, 0, 500, 0}, {{1279, 0}, {1, 720}}},
    };
    GameObject& corner = widget("Corner", anchor::kBottomRight, {200, 80}, {-20, -20});
    Button& ok = button("Ok", anchor::kTopLeft, {120, 60}, "GotIT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.setScreenSize(c.width, c.height);
        ui.setSafeArea(c.insets);
        expectRect(ui.safeRect(), c.safe.min, c.safe.size);
        const float s = canvas.scaleFor(static_cast<int>(c.safe.size.x),
                                        static_cast<int>(c.safe.size.y));
        expectRect(*ui.screenRect(corner), c.safe.max() - Vec2(220, 100) * s,
                   Vec2(200, 80) * s);
        const Rect okRect = *ui.screenRect(ok.gameObject());
        expectRect(okRect, c.safe.min, Vec2(120, 60) * s);
        if (okRect.size.x < 2.f) continue;  // nothing to aim a finger at
        EXPECT_EQ(ui.buttonAt(okRect.center()), &ok);
        recorder.calls.clear();
        drag(okRect.center(), okRect.center(), 3);
        EXPECT_EQ(recorder.calls, std::vector<std::string>{"GotIT"});
        // Where the button would be without the insets, when they move it off.
        if (c.insets.left > 0) {
            EXPECT_EQ(ui.buttonAt({2.f, okRect.center().y}), nullptr);
        }
    }
}

TEST_F(UiFixture, PivotAndAnchorsPlaceARect) {
    GameObject& o = widget("O", anchor::kCenter, {100, 50});
    auto& rt = *o.getComponent<RectTransform>();
    const Rect parent{{0, 0}, {1280, 720}};
    struct Case {
        Vec2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;
    } cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {{590, 335}, {100, 50}}},
        {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {{10, 20}, {100, 50}}},
        // pivot at the bottom-right corner, pinned to the parent's centre
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}, {0, 0}, {100, 50}, {{540, 310}, {100, 50}}},
        // a top bar: stretched across, 60 high, hanging from the top edge
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 60}, {{0, 0}, {1280, 60}}},
        // a right column: stretched down, inset 10 at top and bottom
        {{1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {300, -20}, {{980, 10}, {300, 700}}},
    };
    for (const Case& c : cases) {
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.position;
        rt.sizeDelta = c.size;
        SCOPED_TRACE(::testing::Message() << "pivot " << c.pivot.x << "," << c.pivot.y);
        expectRect(rt.rectIn(parent), c.expected.min, c.expected.size);
    }
}

TEST_F(UiFixture, ObjectsWithoutRectTransformFillTheirParent) {
    GameObject& panel = widget("Panel", anchor::kCenter, {400, 300});
    GameObject& group = engine.createObject("Group", &panel.transform());
    expectRect(*ui.screenRect(group), {440, 210}, {400, 300});
}

TEST_F(UiFixture, HiddenObjectsAreNotLaidOut) {
    GameObject& panel = widget("Panel", anchor::kCenter, {400, 300});
    GameObject& child = widget("Child", anchor::kCenter, {10, 10}, {}, &panel);
    panel.setActive(false);
    EXPECT_FALSE(ui.screenRect(panel));
    EXPECT_FALSE(ui.screenRect(child));
    panel.setActive(true);
    EXPECT_TRUE(ui.screenRect(child));
}

TEST_F(UiFixture, CanvasesStackBySortOrder) {
    GameObject& overlay = engine.createObject("Overlay");
    overlay.addComponent<Canvas>().sortOrder = -1;
    GameObject& under = widget("Under", anchor::kCenter, {10, 10}, {}, &overlay);
    GameObject& over = widget("Over", anchor::kCenter, {10, 10});
    const auto& elements = ui.layout();
    auto at = [&](GameObject& o) {
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (elements[i].object == &o) return i;
        return elements.size();
    };
    // The overlay canvas was made later but sorts first.
    EXPECT_LT(at(under), at(over));
    EXPECT_LT(at(over), elements.size());
}

}  // namespace
}  // namespace tq::ui::testing
