// The widget system keeps its layout and draw list while nothing changes,
// and never serves a stale one: after each change the kept system answers
// what a system made afresh answers.
#include <functional>

#include "ui_fixture.h"

namespace tq::ui::testing {
namespace {

// Compares exactly, with no tolerance: both lists come from the same component values, so even a
// tiny difference means the kept list is out of date. Order counts too, since batches and vertices
// are matched by index.
bool sameList(const DrawList& a, const DrawList& b) {
    // The batch counts must agree before the loop below, which uses the indices of a on b.
    if (a.screenWidth != b.screenWidth || a.screenHeight != b.screenHeight ||
        a.batches.size() != b.batches.size())
        return false;
    for (std::size_t i = 0; i < a.batches.size(); ++i) {
        const Batch& x = a.batches[i];
        const Batch& y = b.batches[i];
        if (!sameTexture(x.texture, y.texture) || x.vertices.size() != y.vertices.size())
            return false;
        for (std::size_t v = 0; v < x.vertices.size(); ++v)
            if (x.vertices[v].position != y.vertices[v].position ||
                x.vertices[v].uv != y.vertices[v].uv || x.vertices[v].color != y.vertices[v].color)
                return false;
    }
    return true;
}

// Members are built in the order they are declared, so panel has to stand before the members that
// hang on it. The references point at objects the engine holds, and title and titleText must not
// be used once a test has destroyed that object.
struct Screen : UiFixture {
    GameObject& panel = widget("Panel", anchor::kTopLeft, {400, 300}, {20, 20});
    Image& panelImage = panel.addComponent<Image>();
    Button& ok = button("Ok", anchor::kBottomRight, {120, 50}, "GotIT", &panel);
    GameObject& title = widget("Title", anchor::kTop, {300, 40}, {0, 10}, &panel);
    Text& titleText = title.addComponent<Text>();
    GameObject& other = widget("Other", anchor::kBottomLeft, {200, 80}, {10, -10});

    Screen() {
        titleText.text = "Hunt";
        other.addComponent<Image>().color = {0.2f, 0.4f, 0.6f, 1.f};
    }
    // The kept system's layout and list against ones made afresh.
    void expectFresh(const char* after) {
        SCOPED_TRACE(after);
        // A new system has nothing kept, so it works everything out from the engine's present
        // objects. Screen size and safe area belong to the system and not to the engine, so they
        // are copied over, or the two would differ for that reason alone.
        UiSystem fresh(engine);
        fresh.setScreenSize(ui.screenWidth(), ui.screenHeight());
        fresh.setSafeArea(ui.safeArea());
        const auto& kept = ui.layout();
        const auto& made = fresh.layout();
        // The loop reads made by the indices of kept, so unequal sizes must stop here. ASSERT
        // leaves only this function; the caller has to look at HasFailure itself.
        ASSERT_EQ(kept.size(), made.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].object, made[i].object);
            EXPECT_TRUE(kept[i].pixels == made[i].pixels) << kept[i].object->name();
            EXPECT_EQ(kept[i].tint, made[i].tint) << kept[i].object->name();
        }
        // drawList() hands out the list of the last frame without building one, so a frame must
        // run between a change and this check.
        EXPECT_TRUE(sameList(ui.drawList(), fresh.buildDrawList()));
    }
};

struct Change {
    const char* name;
    std::function<void(Screen&)> apply;
};

// The changes pile up on one screen and are never undone, so their order matters: "shown" needs
// "hidden" before it, and no entry after "destroyed" may touch the title.
TEST_F(Screen, NeverServesAStaleLayoutOrDrawList) {
    const std::vector<Change> changes = {
        {"moved",
         [](Screen& s) { s.panel.getComponent<RectTransform>()->anchoredPosition += Vec2(30, 5); }},
        {"resized",
         [](Screen& s) {
             s.panel.getComponent<RectTransform>()->sizeDelta = {500, 260};
         }},
        {"re-anchored",
         [](Screen& s) { s.title.getComponent<RectTransform>()->stretch(4, 4, 4, 200); }},
        {"text", [](Screen& s) { s.titleText.text = "Hunt over"; }},
        {"text colour",
         [](Screen& s) {
             s.titleText.color = {1, 0, 0, 1};
         }},
        {"font size", [](Screen& s) { s.titleText.fontSize = 30; }},
        {"image colour",
         [](Screen& s) {
             s.panelImage.color = {0, 0, 0, 0.5f};
         }},
        {"uv",
         [](Screen& s) {
             s.panelImage.uv = {0, 0, 0.5f, 0.5f};
         }},
        {"turned", [](Screen& s) { s.panelImage.rotation = 30.f; }},
        {"hidden", [](Screen& s) { s.title.setActive(false); }},
        {"shown", [](Screen& s) { s.title.setActive(true); }},
        {"graphic disabled", [](Screen& s) { s.panelImage.setEnabled(false); }},
        {"graphic enabled", [](Screen& s) { s.panelImage.setEnabled(true); }},
        {"rect disabled",
         [](Screen& s) { s.title.getComponent<RectTransform>()->setEnabled(false); }},
        {"not interactable", [](Screen& s) { s.ok.interactable = false; }},
        {"pressed look",
         [](Screen& s) {
             s.ok.pressedColor = {0, 1, 0, 1};
             // The entry before left the button not interactable, so this comes before the press.
             s.ok.interactable = true;
             s.ok.pointerDown({});
         }},
        {"widget added",
         [](Screen& s) {
             s.widget("New", anchor::kCenter, {50, 50}).addComponent<Image>();
         }},
        {"reparented",
         [](Screen& s) { s.other.transform().setParent(&s.panel.transform(), false); }},
        {"destroyed", [](Screen& s) { s.engine.destroy(&s.title); }},
        {"window", [](Screen& s) { s.ui.setScreenSize(800, 600); }},
        {"safe area", [](Screen& s) { s.ui.setSafeArea({120, 0, 0, 0}); }},
        {"safe area again", [](Screen& s) { s.ui.setSafeArea({120, 0, 0, 30}); }},
        {"canvas", [](Screen& s) { s.canvas.matchWidthOrHeight = 1.f; }},
    };
    // A finger held down off every widget: routing lays out in the frame too.
    engine.input().touchDown(5, {1200, 700});
    frame();
    // Checked before any change, so that the first one meets a layout and list already kept and
    // known to be right.
    expectFresh("the first frame");
    for (const Change& c : changes) {
        c.apply(*this);
        frame();
        expectFresh(c.name);
        // Later changes build on this one, so a stale result would fail them as well and hide
        // which change caused it.
        if (HasFailure()) return;
    }
}

TEST_F(Screen, ASteadyFrameLaysOutAndDrawsNothingAgainAndAFingerUsesTheLastLayout) {
    frame();
    // The counts are compared as differences from here, so it doesn't matter how many the first
    // frame made.
    const auto layouts = ui.layoutsMade();
    const auto lists = ui.drawListsMade();
    // The point lies on the panel, at 20..420 x 20..320, but not on its button in the bottom right
    // corner, at 300..420 x 270..320. The finger therefore needs a hit test but presses no button.
    engine.input().touchDown(0, {50, 50});
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(ui.layoutsMade(), layouts);
    EXPECT_EQ(ui.drawListsMade(), lists);

    // A text change draws again without laying out; a moved rect does both.
    titleText.text = "Tracking";
    frame();
    EXPECT_EQ(ui.layoutsMade(), layouts);
    // One more list, for the text. The count runs on, so the moved rect below makes it two.
    EXPECT_EQ(ui.drawListsMade(), lists + 1);
    other.getComponent<RectTransform>()->anchoredPosition += Vec2(1, 0);
    frame();
    EXPECT_EQ(ui.layoutsMade(), layouts + 1);
    EXPECT_EQ(ui.drawListsMade(), lists + 2);

    // The finger lifted where the button is now still clicks it.
    engine.input().touchUp(0, {50, 50});
    frame();
    ok.gameObject().getComponent<RectTransform>()->place(anchor::kTopLeft, {100, 100});
    // No frame has run since the button was placed, so a rect from the last frame's layout would
    // send the tap to the old spot.
    const auto r = ui.screenRect(ok.gameObject());
    ASSERT_TRUE(r.has_value());
    tapAt(r->min + r->size * 0.5f);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"GotIT"}));
}

}  // namespace
}  // namespace tq::ui::testing
