// The draw list the widgets hand the renderer: geometry, colours, batches,
// and text laid out with the DejaVu glyph atlas.

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/ui/font.h"
#include "ui_fixture.h"

namespace tq::ui::testing {
namespace {

// Bounding box of a batch's vertices.
Rect bounds(const Batch& b) {
    // The box starts inside out, so the first vertex sets both corners. A batch without vertices
    // would keep it that way and give a negative size.
    Vec2 lo(1e9f), hi(-1e9f);
    for (const Vertex& v : b.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    // A Rect holds a corner and a size, not two corners.
    return {lo, hi - lo};
}

TEST_F(UiFixture, ImageIsTwoTrianglesOverItsRect) {
    GameObject& o = widget("Panel", anchor::kTopLeft, {200, 100}, {10, 20});
    o.addComponent<Image>().color = {1, 0, 0, 0.5f};
    // Twice the 1280 x 720 at which a canvas unit is one pixel, so the corner {10, 20} lands on
    // {20, 40} and the size {200, 100} becomes {400, 200}.
    ui.setScreenSize(2560, 1440);
    const DrawList& dl = ui.buildDrawList();
    EXPECT_EQ(dl.screenWidth, 2560);
    EXPECT_EQ(dl.screenHeight, 1440);
    ASSERT_EQ(dl.batches.size(), 1u);
    const Batch& b = dl.batches[0];
    EXPECT_FALSE(b.texture.image);
    EXPECT_EQ(b.texture.renderTexture, 0u);
    ASSERT_EQ(b.vertices.size(), 6u);
    EXPECT_EQ(bounds(b), (Rect{{20, 40}, {400, 200}}));
    for (const Vertex& v : b.vertices) {
        EXPECT_EQ(v.color, Vec4(1, 0, 0, 0.5f));
        // uv follows position: (0,0) at the top-left, (1,1) at the bottom-right
        EXPECT_FLOAT_EQ(v.uv.x, (v.position.x - 20.f) / 400.f);
        // The bottom edge is at 40 + 200 = 240, which gives (240 - 40) / 200 = 1.
        EXPECT_FLOAT_EQ(v.uv.y, (v.position.y - 40.f) / 200.f);
    }
    // Both triangles wind the same way (no face lost to culling).
    auto cross = [&](int i) {
        // Twice the signed area of the triangle that starts at vertex i; the sign tells which way
        // it winds. The two triangles start at 0 and 3.
        const Vec2 a = b.vertices[i].position, c = b.vertices[i + 1].position,
                   d = b.vertices[i + 2].position;
        return (c.x - a.x) * (d.y - a.y) - (c.y - a.y) * (d.x - a.x);
    };
    // The product is positive only when both signs agree and neither area is zero, so a flat
    // triangle fails too. Either direction passes.
    EXPECT_GT(cross(0) * cross(3), 0.f);
}

TEST_F(UiFixture, ATurnedImageTurnsClockwiseAboutItsCentreAndKeepsItsRect) {
    GameObject& o = widget("Needle", anchor::kTopLeft, {200, 100}, {100, 100});
    Image& img = o.addComponent<Image>();
    ui.setScreenSize(1280, 720);  // one pixel a canvas unit
    const Vec2 mid(200, 150);
    // Where the picture's top-left corner (uv 0,0) lands, turned by each angle.
    struct Case {
        // Since y grows downwards, a clockwise quarter turn takes an offset (x, y) from the centre
        // to (-y, x). The top-left corner is at (-100, -50) from (200, 150), so 90 degrees moves
        // it to (50, -100), which is (250, 50) on screen.
        float degrees;
        Vec2 topLeft;
    } cases[] = {{0.f, {100, 100}}, {90.f, {250, 50}}, {180.f, {300, 200}}, {-90.f, {150, 250}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        img.rotation = c.degrees;
        // The list is built again for each angle, as the rotation has just changed; at(0) throws
        // if nothing was drawn.
        const Batch& b = ui.buildDrawList().batches.at(0);
        ASSERT_EQ(b.vertices.size(), 6u);
        // The mean of six vertices is still the centre: the two corners that the triangles share
        // count twice, but they lie opposite each other and cancel out.
        Vec2 centre(0.f);
        for (const Vertex& v : b.vertices) {
            centre += v.position / 6.f;
            // Every corner stays as far from the centre as before.
            EXPECT_NEAR(glm::length(v.position - mid), std::hypot(100.f, 50.f), 1e-3f);
            // The uv travels with its corner, so (0,0) finds the picture's top-left wherever it
            // has turned to.
            if (v.uv == Vec2(0.f)) {
                EXPECT_NEAR(v.position.x, c.topLeft.x, 1e-3f);
                EXPECT_NEAR(v.position.y, c.topLeft.y, 1e-3f);
            }
        }
        EXPECT_NEAR(glm::length(centre - mid), 0.f, 1e-3f);
        // Layout and pointers keep the upright rect.
        EXPECT_EQ(ui.screenRect(o), (Rect{{100, 100}, {200, 100}}));
        // At 90 degrees the picture covers 150..250 x 50..250, so this point is off the drawn
        // picture but inside the upright rect.
        EXPECT_EQ(ui.hitTest({110, 105}), &o);
    }
}

TEST_F(UiFixture, BatchesSplitOnlyWhereTheTextureChanges) {
    // The qualified name is the pixel image; plain Image here is the widget component.
    auto tex = std::make_shared<tq::Image>(4, 4);
    widget("A", anchor::kCenter, {10, 10}).addComponent<Image>();
    widget("B", anchor::kCenter, {10, 10}).addComponent<Image>();
    widget("C", anchor::kCenter, {10, 10}).addComponent<Image>().texture = tex;
    widget("D", anchor::kCenter, {10, 10}).addComponent<Image>().texture = tex;
    // The number is only carried into the batch, so building the list needs no such texture to
    // exist.
    widget("E", anchor::kCenter, {10, 10}).addComponent<Image>().renderTexture = 7;
    widget("F", anchor::kCenter, {200, 40}).addComponent<Text>().text = "Hi";
    const DrawList& dl = ui.buildDrawList();
    // Six widgets give four batches: A with B, C with D, then E and F alone. Only neighbours in
    // draw order share one, so the order of creation matters here.
    ASSERT_EQ(dl.batches.size(), 4u);
    EXPECT_EQ(dl.batches[0].vertices.size(), 12u);  // A and B
    EXPECT_EQ(dl.batches[1].texture.image, tex);    // C and D
    EXPECT_EQ(dl.batches[1].vertices.size(), 12u);
    EXPECT_EQ(dl.batches[2].texture.renderTexture, 7u);
    EXPECT_TRUE(dl.batches[3].texture.alphaOnly);
    EXPECT_EQ(dl.batches[3].vertices.size(), 12u);  // two glyphs
}

TEST_F(UiFixture, DrawOrderIsParentsFirstThenSiblingsInOrder) {
    GameObject& panel = widget("Panel", anchor::kCenter, {400, 400});
    panel.addComponent<Image>().color = {1, 0, 0, 1};
    // The child tells the two possible orders apart: a walk level by level would draw the blue
    // sibling before this green one.
    widget("Child", anchor::kCenter, {100, 100}, {}, &panel).addComponent<Image>().color = {0, 1, 0,
                                                                                            1};
    widget("Later", anchor::kCenter, {50, 50}).addComponent<Image>().color = {0, 0, 1, 1};
    const auto& v = ui.buildDrawList().batches.at(0).vertices;
    // Three images of six vertices each, in one batch because none has a texture. Vertices 0, 6
    // and 12 are the first of each image.
    ASSERT_EQ(v.size(), 18u);
    EXPECT_EQ(v[0].color, Vec4(1, 0, 0, 1));
    EXPECT_EQ(v[6].color, Vec4(0, 1, 0, 1));
    EXPECT_EQ(v[12].color, Vec4(0, 0, 1, 1));
}

TEST_F(UiFixture, HiddenPanelsAndTransparentWidgetsDrawNothing) {
    GameObject& panel = widget("Panel", anchor::kCenter, {400, 400});
    panel.addComponent<Image>();
    widget("Label", anchor::kCenter, {100, 40}, {}, &panel).addComponent<Text>().text = "Hidden";
    // Clear comes after the label, so if it were drawn it could not join the panel's batch and
    // would show up below as a third.
    widget("Clear", anchor::kCenter, {50, 50}).addComponent<Image>().color = {1, 1, 1, 0};
    panel.setActive(false);
    EXPECT_TRUE(ui.buildDrawList().batches.empty());
    panel.setActive(true);
    EXPECT_EQ(ui.buildDrawList().batches.size(), 2u);
}

TEST_F(UiFixture, ButtonLookTintsItselfAndItsLabel) {
    Button& b = button("Ok", anchor::kCenter, {200, 80}, "GotIT");
    b.gameObject().getComponent<Image>()->color = {1, 0.5f, 0, 1};
    GameObject& label = engine.createObject("Label", &b.transform());
    label.addComponent<Text>().text = "OK";
    // Takes the first vertex of each batch. The label uses the glyph texture, so the button's
    // image is entry 0 and the label entry 1. Each call builds the list anew, so a changed flag
    // shows without a frame.
    auto colours = [&] {
        std::vector<Vec4> out;
        for (const Batch& batch : ui.buildDrawList().batches)
            out.push_back(batch.vertices.at(0).color);
        return out;
    };
    EXPECT_EQ(colours(), (std::vector<Vec4>{{1, 0.5f, 0, 1}, {1, 1, 1, 1}}));
    b.interactable = false;
    const Vec4 g = b.disabledColor;
    // The tint multiplies each channel of the widget's own colour; the label is white, so it comes
    // out as the tint itself.
    EXPECT_EQ(colours(), (std::vector<Vec4>{Vec4(1, 0.5f, 0, 1) * g, g}));
    // Must come before the touch, as a button that is not interactable takes no press.
    b.interactable = true;
    engine.input().touchDown(0, {640, 360});
    // Touches are routed in a frame; without it the button would not be pressed yet.
    frame();
    EXPECT_EQ(colours(), (std::vector<Vec4>{Vec4(1, 0.5f, 0, 1) * b.pressedColor, b.pressedColor}));
}

TEST_F(UiFixture, TheRenderPhaseBuildsTheListForTheRenderer) {
    widget("A", anchor::kCenter, {10, 10}).addComponent<Image>();
    const DrawListSource* source = engine.service<DrawListSource>();
    ASSERT_EQ(source, &ui);
    // Asking for the list does not build it: the image exists already, but no frame has run.
    EXPECT_TRUE(source->drawList().batches.empty());
    frame();
    EXPECT_EQ(source->drawList().batches.size(), 1u);
}

// --- text -------------------------------------------------------------------------

Rect glyphBounds(const DrawList& dl) {
    // Returns the first text batch only, so a test should have a single label on screen.
    for (const Batch& b : dl.batches)
        if (b.texture.alphaOnly) return bounds(b);
    // No text gives a default Rect and no failure, so callers need a size check of their own.
    return {};
}

TEST_F(UiFixture, TextAlignsInItsRect) {
    GameObject& o = widget("Label", anchor::kCenter, {600, 200});  // 340..940 x 260..460
    Text& t = o.addComponent<Text>();
    t.text = "Hunt";
    t.fontSize = 40;
    struct Case {
        Align align;
        int col, row;  // 0 start, 1 centre, 2 end
    } cases[] = {
        {Align::UpperLeft, 0, 0},  {Align::UpperCenter, 1, 0},  {Align::UpperRight, 2, 0},
        {Align::MiddleLeft, 0, 1}, {Align::MiddleCenter, 1, 1}, {Align::MiddleRight, 2, 1},
        {Align::LowerLeft, 0, 2},  {Align::LowerCenter, 1, 2},  {Align::LowerRight, 2, 2},
    };
    for (const Case& c : cases) {
        t.alignment = c.align;
        const Rect g = glyphBounds(ui.buildDrawList());
        SCOPED_TRACE(static_cast<int>(c.align));
        // Checked first, because the expected positions below are worked out from this measured
        // size.
        ASSERT_GT(g.size.x, 60.f);
        ASSERT_LT(g.size.x, 160.f);  // "Hunt" at 40 px
        // If the text were 100 wide, its left edge would be expected at 340, 590 or 840.
        const float expectX[] = {340.f, 640.f - g.size.x / 2, 940.f - g.size.x};
        EXPECT_NEAR(g.min.x, expectX[c.col], 4.f);
        const float cy = g.center().y;
        const float expectCy[] = {g.size.y / 2 + 260.f, 360.f, 460.f - g.size.y / 2};
        // The slack is wider than for x: the line is placed by its full height, while the box
        // measures only the ink, and "Hunt" has nothing below the baseline.
        EXPECT_NEAR(cy, expectCy[c.row], 12.f);
        // The slack above could let text hang out of the rect; these two lines rule that out.
        EXPECT_GE(g.min.y, 260.f);
        EXPECT_LE(g.max().y, 460.f);
    }
}

TEST_F(UiFixture, TextWrapsAtWordsAndKeepsLinesApart) {
    GameObject& o = widget("Label", anchor::kTopLeft, {200, 400});
    Text& t = o.addComponent<Text>();
    t.text = "COME BACK TOMMOROW FOR REWARD";
    t.fontSize = 20;
    const DrawList& dl = ui.buildDrawList();
    const Rect g = glyphBounds(dl);
    // The rect spans x 0..200; one pixel is allowed for the edge of a glyph.
    EXPECT_LE(g.max().x, 201.f);
    EXPECT_GT(g.size.y, 2.5f * 20.f);  // three lines or more
    t.wrap = false;
    const Rect one = glyphBounds(ui.buildDrawList());
    EXPECT_GT(one.size.x, 200.f);  // one line, overflowing
    EXPECT_LT(one.size.y, 1.5f * 20.f);
    // An explicit break always breaks.
    t.text = "A\nB";
    // Wrapping is still off, so only the newline can split the text. One row of capitals is lower
    // than the font size of 20, so more than that means two rows.
    EXPECT_GT(glyphBounds(ui.buildDrawList()).size.y, 20.f);
}

TEST_F(UiFixture, TextGrowsWithTheScreen) {
    GameObject& o = widget("Label", anchor::kCenter, {600, 200});
    Text& t = o.addComponent<Text>();
    t.text = "500 COINS";
    t.fontSize = 30;
    const Rect small = glyphBounds(ui.buildDrawList());
    ui.setScreenSize(2560, 1440);
    const Rect big = glyphBounds(ui.buildDrawList());
    // Rasterised at the bigger size, not stretched: about twice, within hinting.
    EXPECT_NEAR(big.size.x / small.size.x, 2.f, 0.1f);
    // Looser than the width, since a pixel of rounding weighs more on a short side: 40 / 20 is 2,
    // but 40 / 21 is only 1.90.
    EXPECT_NEAR(big.size.y / small.size.y, 2.f, 0.15f);
}

TEST_F(UiFixture, GlyphAtlasHoldsCoverageAndUvsPointIntoIt) {
    // The library belongs to the engine, so this is the one the widgets draw with.
    FontLibrary& fonts = FontLibrary::of(engine);
    const FontAtlas* a = fonts.atlas(FontFace::Bold, 32);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(fonts.atlas(FontFace::Bold, 32), a);  // kept, not rebuilt
    EXPECT_NE(fonts.atlas(FontFace::Regular, 32), a);
    ASSERT_TRUE(a->image);
    EXPECT_GT(a->ascent, 20.f);
    EXPECT_GT(a->lineHeight(), 32.f);
    const FontAtlas::Glyph& w = a->glyph(U'W');
    EXPECT_GT(w.advance, 20.f);
    // Glyph boxes are measured from the baseline with y downwards, so what stands above it is
    // negative.
    EXPECT_LT(w.min.y, -20.f);  // above the baseline
    // The glyph's cell in the atlas is inked somewhere.
    const int x0 = static_cast<int>(w.uvMin.x * static_cast<float>(a->image->width));
    // A uv is a fraction of the atlas: 0.25 in an atlas 512 wide is pixel 128.
    const int x1 = static_cast<int>(w.uvMax.x * static_cast<float>(a->image->width));
    const int y0 = static_cast<int>(w.uvMin.y * static_cast<float>(a->image->height));
    const int y1 = static_cast<int>(w.uvMax.y * static_cast<float>(a->image->height));
    // Counts pixels over half strength. Four bytes make a pixel, so the index times 4 reads the
    // first channel of each.
    int inked = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            inked += a->image->rgba[(static_cast<std::size_t>(y) * a->image->width + x) * 4] > 128;
    EXPECT_GT(inked, 50);
    // A character the atlas lacks falls back to '?'.
    EXPECT_EQ(&a->glyph(U'\u4E2D'), &a->glyph(U'?'));
    // Comparing addresses works because glyph() returns a reference to the stored entry, and the
    // fallback is the very entry of '?'.
    EXPECT_NE(&a->glyph(U'\u00E9'), &a->glyph(U'?'));  // é is there
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    // One, two and three byte forms. C3 A9 gives 3 << 6 | 0x29 = 0xE9; E2 82 AC gives 2 << 12 | 2
    // << 6 | 0x2C = 0x20AC.
    EXPECT_EQ(decodeUtf8("A\xC3\xA9\xE2\x82\xAC"), std::u32string(U"A\u00E9\u20AC"));
    // FF can't begin a character, so it alone is replaced and decoding goes on at the next byte.
    // The literal is split because B is a hex digit and would join the escape.
    EXPECT_EQ(decodeUtf8("\xFF"
                         "B"),
              std::u32string(U"\uFFFDB"));
    EXPECT_EQ(decodeUtf8("\xC3"), std::u32string(U"\uFFFD"));  // cut short
    // A is no continuation byte, so it is not swallowed with the broken lead but decoded by
    // itself.
    EXPECT_EQ(decodeUtf8("\xC3"
                         "A"),
              std::u32string(U"\uFFFDA"));  // bad continuation
}

TEST_F(UiFixture, MissingFontNamesThePathAndLeavesTextBlank) {
    auto sink = std::make_shared<CaptureSink>();
    engine.log().addSink(sink);
    // Set before anything is drawn, so the face has not been loaded from its usual path.
    FontLibrary::of(engine).setPath(FontFace::Regular, "/nonexistent/DejaVuSans.ttf");
    widget("Label", anchor::kCenter, {600, 200}).addComponent<Text>().text = "Hello";
    widget("Box", anchor::kCenter, {10, 10}).addComponent<Image>();
    const DrawList& dl = ui.buildDrawList();
    ASSERT_EQ(dl.batches.size(), 1u);  // the image still draws
    EXPECT_FALSE(dl.batches[0].texture.alphaOnly);
    // A second build must not log again, or a missing font would fill the log frame after frame.
    ui.buildDrawList();
    EXPECT_EQ(sink->count("cannot read the font \"/nonexistent/DejaVuSans.ttf\""), 1u);
}

}  // namespace
}  // namespace tq::ui::testing
