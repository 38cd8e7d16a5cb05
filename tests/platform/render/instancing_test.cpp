// Instanced drawing and skipped cameras change the cost of a frame, never
// its picture: each case renders the same scene both ways and compares every
// pixel.

#include <gtest/gtest.h>

#include "gpu_fixture.h"
#include "platform/render/light.h"

namespace tq::render::test {
namespace {

using Instancing = GpuTest;

// Every pixel within one 8-bit step; the first that is not is named.
::testing::AssertionResult samePicture(const Image& a, const Image& b) {
    // The byte counts are compared as well, because the loop below indexes b with positions taken
    // from a.
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 1) {
            // The index counts bytes, four to a pixel. In a picture 64 wide, byte 1030 belongs to
            // pixel 257 and channel 2, and is reported as (1, 4) channel 2.
            const std::size_t px = i / 4;
            return ::testing::AssertionFailure()
                   << "pixel (" << px % static_cast<std::size_t>(a.width) << ", "
                   << px / static_cast<std::size_t>(a.width) << ") channel " << i % 4 << ": "
                   << int(a.rgba[i]) << " vs " << int(b.rgba[i]);
        }
    return ::testing::AssertionSuccess();
}

// How many pixels differ from the background: the scene is really drawn.
std::size_t drawnPixels(const Image& img) {
    std::size_t n = 0;
    // Alpha is left out of the sum, so an opaque black background adds nothing to the count.
    for (std::size_t i = 0; i < img.rgba.size(); i += 4)
        if (img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2] > 0) ++n;
    return n;
}

// The scene is built once and drawn by two frames, with only the instancing setting changed
// between them. Any difference in the pictures therefore comes from grouping, and the two sets of
// stats can be compared number by number.
TEST_F(Instancing, InstancedAndSingleDrawsGiveTheSamePicture) {
    // A lit field of boxes sharing one mesh: some share a material, some
    // have their own of another colour, some are mirrored, some see-through,
    // one has two materials; a sphere among them; a sun and a point light.
    Camera& cam = addCamera("Main Camera", Vec3(0.f, 6.f, -9.f));
    cam.transform().lookAt(Vec3(0.f));
    GameObject& sun = engine->createObject("Sun");
    sun.transform().setEulerAngles(Vec3(50.f, 30.f, 0.f));
    sun.addComponent<Light>();
    GameObject& lamp = engine->createObject("Lamp");
    lamp.transform().setPosition(Vec3(1.f, 2.f, 0.f));
    Light& point = lamp.addComponent<Light>();
    point.type = LightType::Point;
    point.color = Vec3(1.f, 0.5f, 0.2f);
    renderer->settings().shadows = true;
    auto box = meshes::box(Vec3(0.8f));
    auto shared = Material::lit(Vec4(0.8f, 0.7f, 0.6f, 1.f));
    auto glass = Material::lit(Vec4(0.3f, 0.5f, 1.f, 0.5f));
    glass->transparent = true;
    engine->createObject("Floor").addComponent<MeshRenderer>(meshes::plane(20.f, 20.f),
                                                             Material::lit(Vec4(0.5f)));
    // n runs from 0 to 48 and picks each box's variation by remainders. The box at x = 0, z = 0
    // gets n = 24: three full rows of 7 come before it, then 3 more.
    int n = 0;
    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z, ++n) {
            GameObject& o = engine->createObject("Box");
            o.transform().setPosition(Vec3(1.3f * x, 0.4f, 1.3f * z));
            o.transform().setEulerAngles(Vec3(0.f, 17.f * n, 0.f));
            std::shared_ptr<Material> m = shared;
            if (n % 3 == 1) m = Material::lit(Vec4(0.2f + 0.1f * (n % 7), 0.6f, 0.3f, 1.f));
            // This overrides the line above where both remainders fit: n = 7 first gets its own
            // material, then ends up as glass.
            if (n % 5 == 2) m = glass;
            if (n % 4 == 3) o.transform().setLocalScale(Vec3(-1.f, 1.f, 1.f));
            // The scale is replaced, not combined: n = 11 fits this line and the one above, so
            // that box is stretched and no longer mirrored.
            if (n % 6 == 5) o.transform().setLocalScale(Vec3(1.f, 1.6f, 0.7f));
            MeshRenderer& r = o.addComponent<MeshRenderer>(box, m);
            // The middle box keeps the shared material and gains a second one, so a single object
            // needs two materials on the same mesh.
            if (n == 24) r.sharedMaterials.push_back(Material::unlit(Vec4(1.f, 0.f, 0.f, 1.f)));
        }
    engine->createObject("Ball").addComponent<MeshRenderer>(meshes::sphere(0.7f),
                                                            Material::unlit(Vec4(1.f, 1.f, 0.f, 1.f)));

    renderer->settings().instancing = false;
    frame();
    const Image single = renderer->readScreen();
    // The stats are held by value, so the second frame cannot change the numbers of the first.
    const FrameStats alone = renderer->stats();
    renderer->settings().instancing = true;
    frame();
    const Image grouped = renderer->readScreen();
    const FrameStats together = renderer->stats();

    // With four bytes to a pixel, an eighth of the bytes is half the pixels. Without this check
    // two empty pictures would pass as equal.
    EXPECT_GT(drawnPixels(single), single.rgba.size() / 8);
    EXPECT_TRUE(samePicture(single, grouped));
    // Same objects and triangles, far fewer calls.
    EXPECT_EQ(together.objectsVisible, alone.objectsVisible);
    EXPECT_EQ(together.triangles, alone.triangles);
    EXPECT_EQ(together.shadowCasters, alone.shadowCasters);
    // Grouping must save more than two thirds of the calls: if single drawing took 60, at most 19
    // would pass.
    EXPECT_LT(together.drawCalls * 3, alone.drawCalls);
    // This is a fixed ceiling, not a ratio: at most four shadow calls for the whole field.
    EXPECT_LT(together.shadowDrawCalls, 5);
}

// The two boxes share a mesh but not a colour, so one call can only draw them correctly if colour
// and position are both looked up per instance.
TEST_F(Instancing, EachInstanceKeepsItsOwnColourAndPlace) {
    // Left red, right green, one call: a mix-up of instances shows at once.
    Camera& cam = addCamera();
    auto box = meshes::box(Vec3(1.5f));
    addObject("Left", box, Vec4(1.f, 0.f, 0.f, 1.f), Vec3(-1.5f, 0.f, 0.f));
    addObject("Right", box, Vec4(0.f, 1.f, 0.f, 1.f), Vec3(1.5f, 0.f, 0.f));
    frame();
    EXPECT_EQ(renderer->stats().drawCalls, 1);
    // The world point is projected through the camera, so the test needs no fixed pixel positions.
    // Viewport y runs opposite to image rows, hence 1 - v.y: a y of 0.75 is a quarter of the way
    // down.
    auto at = [&](Vec3 world) {
        Vec3 v = cam.worldToViewportPoint(world);
        return pixel(renderer->readScreen(), static_cast<int>(v.x * kSize),
                     static_cast<int>((1.f - v.y) * kSize));
    };
    EXPECT_TRUE(near(at(Vec3(-1.5f, 0.f, 0.f)), Vec4(1.f, 0.f, 0.f, 1.f)));
    EXPECT_TRUE(near(at(Vec3(1.5f, 0.f, 0.f)), Vec4(0.f, 1.f, 0.f, 1.f)));
    // Each box is 1.5 wide, so they cover x from -2.25 to -0.75 and from 0.75 to 2.25. The origin
    // lies in the gap and must still show the background.
    EXPECT_TRUE(near(at(Vec3(0.f, 0.f, 0.f)), Vec4(0.f, 0.f, 0.f, 1.f)));
}

// Counts the cameras that ask the object's hooks: a skipped camera never does.
class Watcher : public Component, public WillRenderObject {
  public:
    void onWillRenderObject(Camera& camera) override { askedBy.push_back(&camera); }
    // One entry is added per call, so a camera that asked twice would be counted twice.
    std::vector<Camera*> askedBy;
};

// Under is drawn first and Over later. Each case changes how Over clears or where it draws, and
// states whether Under may then be left out.
TEST_F(Instancing, ACameraCoveredByALaterOpaqueOneIsSkippedAndThePictureStays) {
    struct Case {
        const char* what;
        ClearFlags later;
        bool laterOnTexture;
        // Either 0 or 1, since only Under can be covered; the checks below derive their other
        // expectations from it.
        int skipped;
    } cases[] = {
        {"a later camera clears to a colour", ClearFlags::SolidColor, false, 1},
        {"a later camera clears to the sky", ClearFlags::Skybox, false, 1},
        {"a later camera only clears depth", ClearFlags::Depth, false, 0},
        {"a later camera draws into a texture", ClearFlags::SolidColor, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine per case drops the objects of the one before. The renderer is reused, so
        // it has to be provided and added as a system again each time.
        engine = std::make_unique<Engine>();
        engine->provide(renderer);
        engine->addSystem(renderer, Renderer::kSystemOrder);
        Camera& under = addCamera("Under");
        under.backgroundColor = Vec4(0.f, 0.f, 1.f, 1.f);
        Camera& over = addCamera("Over", Vec3(0.f, 0.f, -7.f));
        over.depth = 1.f;
        over.clearFlags = c.later;
        over.backgroundColor = Vec4(0.2f, 0.2f, 0.2f, 1.f);
        // Over then leaves the screen alone, so it hides nothing there, even though it clears to a
        // colour.
        if (c.laterOnTexture) over.targetTexture = std::make_shared<RenderTexture>(16, 16);
        MeshRenderer& box = addObject("Box", meshes::box(), Vec4(1.f, 0.f, 0.f, 1.f));
        auto& watcher = box.gameObject().addComponent<Watcher>();

        frame();
        const Image both = renderer->readScreen();
        const FrameStats stats = renderer->stats();
        EXPECT_EQ(stats.camerasSkipped, c.skipped);
        EXPECT_EQ(stats.camerasRendered, 2 - c.skipped);
        // A skipped camera still keeps its entry in the stats. The test stops here if the count is
        // wrong, because entry 0 is read next.
        ASSERT_EQ(stats.cameraCount, 2u);
        EXPECT_EQ(stats.cameras[0].skipped, c.skipped == 1);
        EXPECT_STREQ(stats.cameras[0].name.data(), "Under");
        // The hook must run once for each camera that is really rendered: once if Under is
        // skipped, twice if not.
        EXPECT_EQ(watcher.askedBy.size(), static_cast<std::size_t>(2 - c.skipped));
        // Where nothing was skipped, Under contributes to the result, so comparing with a frame
        // without it would prove nothing.
        if (c.skipped == 0) continue;
        // Without the covered camera at all: the very same picture.
        under.setEnabled(false);
        frame();
        EXPECT_TRUE(samePicture(both, renderer->readScreen()));
        EXPECT_GT(drawnPixels(both), 0u);
    }
}

TEST_F(Instancing, StatsCountEachCameraAndAnswerByName) {
    Camera& main = addCamera("Main Camera");
    Camera& far = addCamera("Far", Vec3(0.f, 0.f, -20.f));
    far.depth = 1.f;
    far.clearFlags = ClearFlags::Depth;
    // The mask has only bit 2 set, so this camera sees layer 2 alone, which is where object C is
    // put below. Clearing only depth keeps the main camera from being skipped.
    far.cullingMask = 1u << 2;
    auto box = meshes::box();
    addObject("A", box, Vec4(1.f), Vec3(-1.f, 0.f, 0.f));
    addObject("B", box, Vec4(1.f), Vec3(1.f, 0.f, 0.f));
    addObject("C", meshes::sphere(), Vec4(1.f), Vec3(0.f, 0.f, 0.f), 2);
    frame();
    const FrameStats& s = renderer->stats();
    ASSERT_EQ(s.cameraCount, 2u);
    EXPECT_EQ(s.cameras[0].drawCalls, 2);  // the boxes together, the sphere
    EXPECT_EQ(s.cameras[0].objects, 3);
    EXPECT_EQ(s.cameras[1].drawCalls, 1);  // the sphere, its layer only
    EXPECT_EQ(s.cameras[1].objects, 1);
    EXPECT_EQ(s.cameras[0].triangles + s.cameras[1].triangles, s.triangles);
    // The boxes are seen by one camera and the sphere by both, so each mesh counts twice: two
    // boxes once, one sphere two times.
    EXPECT_EQ(s.triangles, 2 * box->triangleCount() + 2 * meshes::sphere()->triangleCount());
    EXPECT_EQ(s.value("drawCalls"), 3.0);
    EXPECT_EQ(s.value("cameras"), 2.0);
    // Objects are summed over cameras, 3 + 1, so the sphere is counted twice.
    EXPECT_EQ(s.value("objects"), 4.0);
    EXPECT_EQ(s.value("triangles"), static_cast<double>(s.triangles));
    // Names are case-sensitive, and an unknown one gives an empty result instead of zero.
    EXPECT_FALSE(s.value("drawcalls").has_value());
    // This tests that a value is present, so a listed statistic that happens to be 0 still passes.
    for (std::string_view name : FrameStats::names()) EXPECT_TRUE(s.value(name)) << name;
    (void)main;
}

}  // namespace
}  // namespace tq::render::test
