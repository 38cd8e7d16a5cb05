// Debug lines: drawn over the scene of screen cameras for one frame, hidden
// behind nearer geometry, never drawn into a camera's texture.

#include "gpu_fixture.h"
#include "platform/render/debug_lines.h"
#include "platform/render/render_texture.h"

namespace tq::render::test {
namespace {

const Vec4 kGreen(0.f, 1.f, 0.f, 1.f);
const Vec4 kBlue(0.f, 0.f, 1.f, 1.f);
const Vec4 kBlack(0.f, 0.f, 0.f, 1.f);

// Adds to the GPU fixture a way to look for a line without depending on the exact row it was
// rasterized to.
class DebugLinePixels : public GpuTest {
  protected:
    // A one-pixel line may fall on either row beside the middle, depending
    // on the rasterizer: the colour of the middle column's rows 30 to 34
    // nearest to `want`.
    Vec4 acrossTheMiddle(const Vec4& want) {
        Image img = renderer->readScreen();
        Vec4 best = pixel(img, img.width / 2, img.height / 2);
        for (int y = img.height / 2 - 2; y <= img.height / 2 + 2; ++y) {
            const Vec4 p = pixel(img, img.width / 2, y);
            // Alpha is left out of the distance. If no row shows the wanted colour, the result is
            // some other colour and the caller's comparison fails; so asking for green and getting
            // black or blue means none of the five rows is green.
            if (glm::length(Vec3(p - want)) < glm::length(Vec3(best - want))) best = p;
        }
        return best;
    }
};

// A horizontal line through the middle of the test camera's view.
void lineAcross(DebugLines& lines, float z, const Vec4& color) {
    // z is a world coordinate. The test camera stands at z = -5 looking along +z, so the line's
    // distance from it is z + 5, and it crosses the middle column at any such depth.
    lines.line(Vec3(-3.f, 0.f, z), Vec3(3.f, 0.f, z), color);
}

TEST_F(DebugLinePixels, ALineShowsForOneFrameAndThenIsForgotten) {
    addCamera();
    DebugLines* lines = DebugLines::of(*engine);
    ASSERT_NE(lines, nullptr);
    lineAcross(*lines, 0.f, kGreen);
    frame();
    EXPECT_TRUE(near(acrossTheMiddle(kGreen), kGreen));
    EXPECT_TRUE(lines->empty()) << "the frame's lines are dropped once drawn";
    // No line is queued before this second frame, so a green pixel now could only be left over
    // from the first.
    frame();
    EXPECT_TRUE(near(acrossTheMiddle(kGreen), kBlack));
}

TEST_F(DebugLinePixels, NearerGeometryHidesALineAndALineInFrontShows) {
    struct Case {
        const char* what;
        float lineZ;
        Vec4 centre;
    } cases[] = {
        {"behind the box", 3.f, kBlue},
        {"in front of the box", -2.f, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine drops the camera and box of the previous case. The renderer is kept, and
        // has to be provided and added again because that wiring belonged to the old engine.
        engine = std::make_unique<Engine>();
        engine->provide(renderer);
        engine->addSystem(renderer, Renderer::kSystemOrder);
        addCamera();
        // The box is centred 5 units from the camera, between the two lines at distances 8 and 3.
        addObject("Box", meshes::box(), kBlue);
        lineAcross(*DebugLines::of(*engine), c.lineZ, kGreen);
        frame();
        EXPECT_TRUE(near(acrossTheMiddle(kGreen), c.centre));
    }
}

TEST_F(DebugLinePixels, CamerasDrawingIntoTexturesLeaveTheLinesOut) {
    Camera& mirror = addCamera("Mirror");
    auto texture = std::make_shared<RenderTexture>(kSize, kSize);
    mirror.targetTexture = texture;
    addCamera("Main Camera").depth = 1.f;
    // Both cameras stand at the same place and see this line equally, so its absence from the
    // texture cannot be a matter of the view.
    lineAcross(*DebugLines::of(*engine), 0.f, kGreen);
    frame();
    EXPECT_TRUE(near(acrossTheMiddle(kGreen), kGreen));
    Image inTexture = renderer->readTexture(*texture);
    // Stops the test here if the readback gave nothing, since pixel() indexes the data without a
    // bounds check.
    ASSERT_FALSE(inTexture.rgba.empty());
    for (int y = kSize / 2 - 2; y <= kSize / 2 + 2; ++y)
        EXPECT_TRUE(near(pixel(inTexture, kSize / 2, y), kBlack)) << "row " << y;
}

TEST(DebugLines, AFrameKeepsAtMostItsLimitAndASphereIsThreeClosedCircles) {
    DebugLines lines;
    lines.sphere(Vec3(1.f, 2.f, 3.f), 0.5f, kGreen, 8);
    // Three circles of 8 segments make 24. The assertion also protects the indexing below, where
    // segments 0 to 7 form the first circle.
    ASSERT_EQ(lines.segments().size(), 24u);
    for (const auto& s : lines.segments()) {
        EXPECT_NEAR(glm::length(s.from - Vec3(1.f, 2.f, 3.f)), 0.5f, 1e-5f);
        EXPECT_NEAR(glm::length(s.to - Vec3(1.f, 2.f, 3.f)), 0.5f, 1e-5f);
    }
    EXPECT_NEAR(glm::length(lines.segments()[7].to - lines.segments()[0].from), 0.f, 1e-5f)
        << "each circle closes";
    lines.clear();
    // Goes 10 past the limit; the surplus lines are dropped and the count stays at the limit.
    for (std::size_t i = 0; i < DebugLines::kMaxSegments + 10; ++i)
        lines.line(Vec3(0.f), Vec3(1.f), kGreen);
    EXPECT_EQ(lines.segments().size(), DebugLines::kMaxSegments);
}

}  // namespace
}  // namespace tq::render::test
