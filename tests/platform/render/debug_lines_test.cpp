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

using DebugLinePixels = GpuTest;

// A horizontal line through the middle of the test camera's view.
void lineAcross(DebugLines& lines, float z, const Vec4& color) {
    lines.line(Vec3(-3.f, 0.f, z), Vec3(3.f, 0.f, z), color);
}

TEST_F(DebugLinePixels, ALineShowsForOneFrameAndThenIsForgotten) {
    addCamera();
    DebugLines* lines = DebugLines::of(*engine);
    ASSERT_NE(lines, nullptr);
    lineAcross(*lines, 0.f, kGreen);
    frame();
    EXPECT_TRUE(near(centre(), kGreen));
    EXPECT_TRUE(lines->empty()) << "the frame's lines are dropped once drawn";
    frame();
    EXPECT_TRUE(near(centre(), kBlack));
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
        engine = std::make_unique<Engine>();
        engine->provide(renderer);
        engine->addSystem(renderer, Renderer::kSystemOrder);
        addCamera();
        addObject("Box", meshes::box(), kBlue);
        lineAcross(*DebugLines::of(*engine), c.lineZ, kGreen);
        frame();
        EXPECT_TRUE(near(centre(), c.centre));
    }
}

TEST_F(DebugLinePixels, CamerasDrawingIntoTexturesLeaveTheLinesOut) {
    Camera& mirror = addCamera("Mirror");
    auto texture = std::make_shared<RenderTexture>(kSize, kSize);
    mirror.targetTexture = texture;
    addCamera("Main Camera").depth = 1.f;
    lineAcross(*DebugLines::of(*engine), 0.f, kGreen);
    frame();
    EXPECT_TRUE(near(centre(), kGreen));
    Image inTexture = renderer->readTexture(*texture);
    ASSERT_FALSE(inTexture.rgba.empty());
    EXPECT_TRUE(near(pixel(inTexture, kSize / 2, kSize / 2), kBlack));
}

TEST(DebugLines, AFrameKeepsAtMostItsLimitAndASphereIsThreeClosedCircles) {
    DebugLines lines;
    lines.sphere(Vec3(1.f, 2.f, 3.f), 0.5f, kGreen, 8);
    ASSERT_EQ(lines.segments().size(), 24u);
    for (const auto& s : lines.segments()) {
        EXPECT_NEAR(glm::length(s.from - Vec3(1.f, 2.f, 3.f)), 0.5f, 1e-5f);
        EXPECT_NEAR(glm::length(s.to - Vec3(1.f, 2.f, 3.f)), 0.5f, 1e-5f);
    }
    EXPECT_NEAR(glm::length(lines.segments()[7].to - lines.segments()[0].from), 0.f, 1e-5f)
        << "each circle closes";
    lines.clear();
    for (std::size_t i = 0; i < DebugLines::kMaxSegments + 10; ++i)
        lines.line(Vec3(0.f), Vec3(1.f), kGreen);
    EXPECT_EQ(lines.segments().size(), DebugLines::kMaxSegments);
}

}  // namespace
}  // namespace tq::render::test
