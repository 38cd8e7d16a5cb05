// The reflection drawn by the renderer in an offscreen GL context.
#include <gtest/gtest.h>

#include <string>

#include "camera/reflection.h"
#include "gpu_fixture.h"
#include "platform/render/light.h"
#include "platform/render/skybox.h"

namespace tq::render::test {
namespace {

const Vec4 kRed(1.f, 0.f, 0.f, 1.f);
const Vec4 kGreen(0.f, 1.f, 0.f, 1.f);
const Vec4 kBlack(0.f, 0.f, 0.f, 1.f);

// A pond at the origin on the water layer, its material showing nothing but
// the reflection; the main camera above it looking across.
class Mirrors : public GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        // A skip in the base's SetUp returns only from that function, so this one has to stop by
        // itself before it touches the engine.
        if (IsSkipped()) return;
        engine->log().addSink(logged);
        main = &addCamera("Main Camera", Vec3(0.f, 2.f, -6.f));
        main->transform().lookAt(Vec3(0.f, 0.f, 3.f));
        water = Material::water(Vec4(0.1f, 0.2f, 0.2f, 1.f));
        // These three values let the tests compare a water pixel directly with the plain colour of
        // the box mirrored in it.
        water->setFloat("_Fresnel", 1.f);
        water->setFloat("_ReflectionStrength", 1.f);
        water->setFloat("_RippleStrength", 0.f);
        pond = &engine->createObject("Pond");
        // Layer 4 is the bit the mirror's culling mask must lack, so the pond is not drawn into
        // its own reflection.
        pond->setLayer(4);
        pondRenderer = &pond->addComponent<MeshRenderer>(meshes::plane(30.f, 30.f), water);
        reflection = &pond->addComponent<Reflection>();
    }

    // The name is built from the ids of the two components, not of their objects, so it stays the
    // same while both live. The tests rely on that to find a mirror again after it was destroyed
    // and remade.
    std::string cameraName(const Camera& cam) const {
        return "Mirror Refl Camera id" + std::to_string(reflection->instanceId()) + " for " +
               std::to_string(cam.instanceId());
    }
    // The screen pixel where `world` shows, from the top-left.
    std::pair<int, int> onScreen(Vec3 world) const {
        // Viewport y grows upwards and pixel rows grow downwards, hence 1 - y: a point at viewport
        // (0.5, 0.75) is in column kSize / 2 and row kSize / 4. The point has to be in view, or
        // the result lies outside the picture.
        const Vec3 v = main->worldToViewportPoint(world);
        return {static_cast<int>(v.x * kSize), static_cast<int>((1.f - v.y) * kSize)};
    }
    // Reads the screen as the last frame() left it, so a frame has to be drawn first.
    Vec4 at(Vec3 world) {
        auto [x, y] = onScreen(world);
        return pixel(renderer->readScreen(), x, y);
    }

    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    Camera* main = nullptr;
    std::shared_ptr<Material> water;
    GameObject* pond = nullptr;
    MeshRenderer* pondRenderer = nullptr;
    Reflection* reflection = nullptr;
};

struct LayerCase {
    const char* name;
    int layer;
    // Bit n stands for layer n. The third row clears bit 3 for boxes on layer 3; the second asks
    // for all layers, yet bit 4 is still taken out, so boxes on layer 4 do not appear in the water
    // either.
    std::uint32_t reflectLayers;
    bool reflected;
};

class MirrorLayers : public Mirrors, public ::testing::WithParamInterface<LayerCase> {};

// Green box on the water, red box on top of it: in the water the order turns
// over, green nearer the shore line, red below it.
TEST_P(MirrorLayers, WaterShowsTheBoxesUpsideDownUnlessTheirLayerIsLeftOut) {
    const LayerCase& c = GetParam();
    reflection->m_ReflectLayers = c.reflectLayers;
    // Green fills heights 0 to 1 and red 1 to 2. Both are 2 m deep around z = 3, so their near
    // faces are at z = 2, where the samples below are taken.
    addObject("Green", meshes::box(Vec3(2.f, 1.f, 2.f)), kGreen, Vec3(0.f, 0.5f, 3.f), c.layer);
    addObject("Red", meshes::box(Vec3(2.f, 1.f, 2.f)), kRed, Vec3(0.f, 1.5f, 3.f), c.layer);
    frame();
    // at() throws if no mirror was made, which fails the test here and not through a bad pointer.
    const Camera* mirror = reflection->reflectionCameras().at(0);
    EXPECT_EQ(mirror->cullingMask & (1u << 4), 0u) << "the water layer is never reflected";
    // Seen directly the boxes are always there.
    EXPECT_TRUE(near(at(Vec3(0.f, 1.5f, 2.f)), kRed));
    EXPECT_TRUE(near(at(Vec3(0.f, 0.5f, 2.f)), kGreen));
    // Their mirror images (about the plane 0.02 m up).
    const Vec4 mirroredGreen = at(Vec3(0.f, -0.46f, 2.f));
    // Height h mirrors to 2 × 0.02 - h, so 0.5 becomes -0.46 and 1.5 becomes -1.46. These points
    // lie under the water; the sight line to them crosses the surface at the pixel that shows the
    // image.
    const Vec4 mirroredRed = at(Vec3(0.f, -1.46f, 2.f));
    EXPECT_TRUE(near(mirroredGreen, c.reflected ? kGreen : kBlack));
    EXPECT_TRUE(near(mirroredRed, c.reflected ? kRed : kBlack));
    // Open water shows what the camera clears to.
    EXPECT_TRUE(near(at(Vec3(-6.f, 0.f, 2.f)), kBlack));
}

const LayerCase kLayers[] = {
    {"AllLayers", 0, ~0u, true},
    {"WaterLayerEvenWhenAskedFor", 4, ~0u, false},
    {"LayerLeftOutOfTheMask", 3, ~(1u << 3), false},
};
INSTANTIATE_TEST_SUITE_P(Reflection, MirrorLayers, ::testing::ValuesIn(kLayers),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Mirrors, TheMirrorDrawsOnlyWhereTheWaterShows) {
    // A small pond off to the right: the mirror draws a patch round it. The
    // box stands where the view of the pond's middle goes once mirrored.
    pondRenderer->mesh = meshes::plane(2.f, 2.f);
    pond->transform().setPosition(Vec3(3.f, 0.f, 3.f));
    // The sight line from (0, 2, -6) to the pond's middle runs along (3, -2, 9). Mirrored about y
    // = 0.02 it starts at (0, -1.96, -6) and runs along (3, 2, 9); one and a half times that
    // reaches (4.5, 1.04, 7.5), the centre of this box.
    addObject("Red", meshes::box(Vec3(1.5f)), kRed, Vec3(4.5f, 1.04f, 7.5f));
    // Its image would fall on the left of the view, nowhere near the water.
    addObject("Green", meshes::box(Vec3(1.5f)), kGreen, Vec3(-4.f, 1.f, 3.f));
    frame();
    const Camera* mirror = reflection->reflectionCameras().at(0);
    ASSERT_TRUE(mirror->drawRegion);
    // The region is a left edge, a bottom edge, a width and a height, in shares of the view; z × w
    // is therefore its area.
    const Vec4 region = *mirror->drawRegion;
    EXPECT_GT(region.x, 0.5f) << "the pond is right of the middle";
    EXPECT_LT(region.z * region.w, 0.1f) << "a small share of the view";
    const Vec3 v = main->worldToViewportPoint(Vec3(3.f, 0.f, 3.f));
    EXPECT_TRUE(v.x > region.x && v.x < region.x + region.z && v.y > region.y &&
                v.y < region.y + region.w);
    EXPECT_TRUE(near(at(Vec3(3.f, 0.f, 3.f)), kRed)) << "the box's image in the pond";
    // The mirror draws the red box only: what falls outside its patch is culled.
    const FrameStats& st = renderer->stats();
    ASSERT_EQ(st.cameraCount, 2u);
    // Picks the mirror by the start of its name, so the check does not depend on which camera's
    // figures come first.
    const CameraStats& drawnByMirror =
        std::string(st.cameras[0].name.data()).starts_with("Mirror") ? st.cameras[0]
                                                                     : st.cameras[1];
    // The green box is outside the patch, and the pond is kept out by its layer, so one object
    // remains.
    EXPECT_EQ(drawnByMirror.objects, 1);
}

TEST_F(Mirrors, TwoCamerasGetTwoReflectionCamerasNamedByIdsAndShareOneTexture) {
    Camera& second = addCamera("Second Camera", Vec3(3.f, 3.f, -6.f));
    second.transform().lookAt(Vec3(0.f, 0.f, 3.f));
    second.depth = 1.f;
    // Drawn over the main camera's picture, not instead of it: both draw.
    second.clearFlags = ClearFlags::Depth;
    frame();
    const auto texture = reflection->reflectionTexture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->name, "__MirrorReflection" + std::to_string(reflection->instanceId()));
    EXPECT_EQ(texture->width(), 256);
    EXPECT_EQ(texture->height(), 256);
    EXPECT_EQ(texture->depthBits(), 16);
    EXPECT_TRUE(texture->isPowerOfTwo());
    EXPECT_TRUE(texture->dontSave);
    // Two views and one mirror pass for each of them.
    EXPECT_EQ(renderer->stats().camerasRendered, 4);

    const auto mirrors = reflection->reflectionCameras();
    ASSERT_EQ(mirrors.size(), 2u);
    for (const Camera* cam : {main, &second}) {
        SCOPED_TRACE(cam->gameObject().name());
        GameObject* o = engine->findIncludingInactive(cameraName(*cam));
        ASSERT_NE(o, nullptr);
        const Camera* mirror = o->getComponent<Camera>();
        ASSERT_NE(mirror, nullptr);
        EXPECT_FALSE(mirror->enabled()) << "drawn by hand only";
        EXPECT_EQ(mirror->targetTexture, texture);
        EXPECT_NE(o->getComponent<Skybox>(), nullptr);
        EXPECT_NE(o->getComponent<FlareLayer>(), nullptr);
        EXPECT_EQ(o->hideFlags, kHideInHierarchy | kDontSave);
    }
    EXPECT_TRUE(std::get<std::shared_ptr<RenderTexture>>(water->getTexture("_ReflectionTex")) ==
                texture);

    frame();  // reused, not remade
    EXPECT_EQ(reflection->reflectionTexture(), texture);
    // Compares the camera pointers themselves, so a mirror that was remade under the same name
    // would fail here.
    EXPECT_EQ(reflection->reflectionCameras(), mirrors);
}

TEST_F(Mirrors, QualityChangesRemakeTheTextureAtItsSizeOnTheNextPass) {
    struct Step {
        Reflection::ReflectionQuality quality;
        int size;
    } steps[] = {{Reflection::ReflectionQuality::Low, 256},
                 {Reflection::ReflectionQuality::High, 1024},
                 {Reflection::ReflectionQuality::Medium, 512},
                 {Reflection::ReflectionQuality::Low, 256}};
    // Draws once at the initial quality so there is a texture to compare with. The first step asks
    // for Low, which has the same 256 pixels, and so covers the case where nothing may be remade.
    frame();
    auto previous = reflection->reflectionTexture();
    const auto mirrors = reflection->reflectionCameras();
    for (const Step& s : steps) {
        reflection->reflectionQuality = s.quality;
        EXPECT_EQ(reflection->reflectionTexture(), previous) << "nothing changes before a pass";
        frame();
        const auto now = reflection->reflectionTexture();
        ASSERT_TRUE(now);
        EXPECT_EQ(now->width(), s.size);
        EXPECT_EQ(reflection->textureSize(), s.size);
        // The texture is replaced exactly when its size changes. previous still owns the old one,
        // so a new texture cannot turn up at the same address and look unchanged.
        EXPECT_EQ(now != previous, now->width() != previous->width());
        // The camera outlives the texture it drew into, so each remake has to point it at the new
        // one.
        EXPECT_EQ(mirrors.at(0)->targetTexture, now);
        previous = now;
    }
    EXPECT_EQ(reflection->reflectionCameras(), mirrors) << "cameras stay through size changes";
}

TEST_F(Mirrors, OnlyMaterialsWithTheTexturePropertyReceiveIt) {
    auto plain = Material::lit(Vec4(0.5f));
    auto glass = std::make_shared<Material>(Shader::Reflective);
    // The empty slot stands before glass on purpose: it has to be passed over, not end the walk
    // through the materials.
    pondRenderer->sharedMaterials = {water, plain, nullptr, glass};
    frame();
    const auto texture = reflection->reflectionTexture();
    ASSERT_TRUE(texture);
    EXPECT_FALSE(plain->hasProperty("_ReflectionTex"));
    for (const auto& m : {water, glass})
        EXPECT_TRUE(std::get<std::shared_ptr<RenderTexture>>(m->getTexture("_ReflectionTex")) ==
                    texture);
}

struct NoPassCase {
    const char* name;
    // Changes the scene before its first frame. It is handed only the renderer, so the
    // ComponentDisabled case reaches the Reflection through the game object they share.
    std::function<void(MeshRenderer&)> spoil;
};

class MirrorPreconditions : public Mirrors, public ::testing::WithParamInterface<NoPassCase> {};

TEST_P(MirrorPreconditions, SkipThePassSilently) {
    GetParam().spoil(*pondRenderer);
    frame();
    // The main camera alone. No earlier pass has run in this test, so the list of mirrors must be
    // empty as well.
    EXPECT_EQ(renderer->stats().camerasRendered, 1);
    EXPECT_TRUE(reflection->reflectionCameras().empty());
    EXPECT_TRUE(logged->lines().size() == 0u || !logged->contains("Reflection"));
}

const NoPassCase kNoPass[] = {
    {"NoMaterials", [](MeshRenderer& r) { r.sharedMaterials.clear(); }},
    {"FirstSlotEmpty", [](MeshRenderer& r) { r.sharedMaterials = {nullptr}; }},
    {"RendererDisabled", [](MeshRenderer& r) { r.setEnabled(false); }},
    {"ComponentDisabled",
     [](MeshRenderer& r) { r.gameObject().getComponent<Reflection>()->setEnabled(false); }},
};
INSTANTIATE_TEST_SUITE_P(Reflection, MirrorPreconditions, ::testing::ValuesIn(kNoPass),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Mirrors, DisablingDestroysTextureAndCamerasAndEnablingRemakesThem) {
    frame();
    // This copy keeps the old texture alive after the component lets go of it, so the later
    // comparison with the new one cannot be fooled by a reused address.
    const auto texture = reflection->reflectionTexture();
    ASSERT_TRUE(texture);
    const std::string name = cameraName(*main);
    const GameObject* before = engine->findIncludingInactive(name);
    ASSERT_NE(before, nullptr);
    // Copied out now because the object is destroyed below, after which the pointer must not be
    // followed.
    const std::int32_t beforeId = before->instanceId();

    reflection->setEnabled(false);
    EXPECT_FALSE(reflection->reflectionTexture());
    EXPECT_TRUE(reflection->reflectionCameras().empty());
    // Unlike engine->destroy(), which waits for the end of the frame, disabling has to remove the
    // mirror's object before the call returns.
    EXPECT_EQ(engine->findIncludingInactive(name), nullptr) << "destroyed at once";

    reflection->setEnabled(true);
    frame();
    ASSERT_TRUE(reflection->reflectionTexture());
    EXPECT_NE(reflection->reflectionTexture(), texture);
    const GameObject* after = engine->findIncludingInactive(name);
    ASSERT_NE(after, nullptr);
    // Name and lookup are the same as before, so only the id proves that this is a new object.
    EXPECT_NE(after->instanceId(), beforeId);
    EXPECT_EQ(renderer->stats().camerasRendered, 2);
}

TEST_F(Mirrors, AReflectionCameraDestroyedElsewhereIsReplaced) {
    frame();
    GameObject* first = engine->findIncludingInactive(cameraName(*main));
    ASSERT_NE(first, nullptr);
    engine->destroy(first);
    frame();  // still there for this frame's pass; gone at its end
    frame();
    const auto mirrors = reflection->reflectionCameras();
    // One entry means the destroyed mirror was dropped from the list and not kept beside its
    // replacement.
    ASSERT_EQ(mirrors.size(), 1u);
    EXPECT_EQ(mirrors[0]->gameObject().name(), cameraName(*main));
    EXPECT_EQ(renderer->stats().camerasRendered, 2);
}

// Writes down what the renderer's state is while a camera is about to draw it.
class Spy : public Component, public WillRenderObject {
  public:
    // Holds copies, because the settings change again once the mirror's pass is over.
    struct Seen {
        std::string camera;
        int pixelLights;
        bool guard;
        bool inverted;
    };
    // Called once for each camera that is about to draw the object, the mirror included, so one
    // frame can add several records.
    void onWillRenderObject(Camera& camera) override {
        const RenderSettings& s = engine().service<Renderer>()->settings();
        seen.push_back({camera.gameObject().name(), s.pixelLightCount,
                        Reflection::s_InsideRendering, s.invertCulling});
    }
    std::vector<Seen> seen;
};

TEST_F(Mirrors, TheMirrorDrawsWithoutPixelLightsInvertedAndGuardedAndPutsThemBack) {
    renderer->settings().pixelLightCount = 3;
    auto& box = addObject("Red", meshes::box(), kRed, Vec3(0.f, 1.f, 3.f));
    // The spy sits on the box and not on the pond, since the mirror leaves the water layer out and
    // would not report from there.
    Spy& spy = box.gameObject().addComponent<Spy>();
    frame();
    ASSERT_EQ(spy.seen.size(), 2u);
    // Each record is judged by its camera's name, so the order of the two passes does not matter.
    for (const Spy::Seen& s : spy.seen) {
        SCOPED_TRACE(s.camera);
        const bool mirror = s.camera != "Main Camera";
        EXPECT_EQ(s.pixelLights, mirror ? 0 : 3);
        EXPECT_EQ(s.guard, mirror);
        EXPECT_EQ(s.inverted, mirror);
    }
    // The mirror's pass runs inside the main camera's frame, so a setting it failed to put back
    // would carry over into later drawing.
    EXPECT_EQ(renderer->settings().pixelLightCount, 3);
    EXPECT_FALSE(renderer->settings().invertCulling);
    EXPECT_FALSE(Reflection::s_InsideRendering);
}

TEST_F(Mirrors, SurfacesThatSeeEachOtherDrawOneReflectionEach) {
    GameObject& wall = engine->createObject("Ice");
    wall.transform().setPosition(Vec3(0.f, 2.f, 8.f));
    // Turning -90 degrees about x takes the plane's normal from +y to -z, and the camera stands at
    // z = -6, in front of the wall at z = 8.
    wall.transform().setEulerAngles(Vec3(-90.f, 0.f, 0.f));  // faces the camera
    // The wall is not put on the pond's layer, so the pond's mirror can draw it. Without the
    // s_InsideRendering guard that would start another reflection from inside the first.
    wall.addComponent<MeshRenderer>(meshes::plane(10.f, 4.f), water);
    Reflection& other = wall.addComponent<Reflection>();
    frame();
    // The main view plus one mirror for each of the two surfaces; nested passes would raise the
    // count.
    EXPECT_EQ(renderer->stats().camerasRendered, 3);
    EXPECT_EQ(reflection->reflectionCameras().size(), 1u);
    EXPECT_EQ(other.reflectionCameras().size(), 1u);
    EXPECT_FALSE(Reflection::s_InsideRendering);
}

TEST_F(Mirrors, ARefusedTextureSizeLogsOnceAndSkipsUntilTheQualityFits) {
    renderer->settings().pixelLightCount = 2;
    // Of the three sizes 256 and 512 fit, the limit itself included, and 1024 does not.
    renderer->setTextureSizeLimit(512);
    frame();  // Low fits
    const auto low = reflection->reflectionTexture();
    ASSERT_TRUE(low);
    reflection->reflectionQuality = Reflection::ReflectionQuality::High;
    for (int i = 0; i < 3; ++i) frame();
    // Three frames are refused but one line is logged, so a setting that stays wrong does not
    // flood the log.
    EXPECT_EQ(logged->count("a 1024 x 1024 reflection texture is refused"), 1u);
    EXPECT_EQ(renderer->stats().camerasRendered, 1);
    EXPECT_EQ(reflection->reflectionTexture(), low) << "the surface keeps what it last had";
    // The refused pass must leave the settings and the guard as it found them; a guard left on
    // would block later reflections.
    EXPECT_EQ(renderer->settings().pixelLightCount, 2);
    EXPECT_FALSE(Reflection::s_InsideRendering);

    reflection->reflectionQuality = Reflection::ReflectionQuality::Medium;
    frame();
    EXPECT_EQ(renderer->stats().camerasRendered, 2);
    EXPECT_EQ(reflection->reflectionTexture()->width(), 512);
}

TEST_F(Mirrors, ACameraBelowTheSurfaceSkipsThePassAndTheNextFrameAboveReflects) {
    renderer->settings().pixelLightCount = 2;
    main->transform().setPosition(Vec3(0.f, -2.f, -6.f));
    main->transform().lookAt(Vec3(0.f, 0.f, 3.f));
    // This is the first frame, so nothing has been reflected before the camera is found to be
    // below the surface.
    frame();
    EXPECT_EQ(renderer->stats().camerasRendered, 1);
    EXPECT_EQ(renderer->settings().pixelLightCount, 2);
    EXPECT_FALSE(renderer->settings().invertCulling);
    EXPECT_FALSE(Reflection::s_InsideRendering);
    ASSERT_TRUE(reflection->reflectionTexture());
    // The texture has already been made although the pass was skipped; its empty pixels show that
    // nothing was drawn into it.
    EXPECT_TRUE(renderer->readTexture(*reflection->reflectionTexture()).rgba.empty());

    // Level with the surface (within its offset) is not above it either.
    main->transform().setPosition(Vec3(0.f, 0.01f, -6.f));
    // At y = 0.01 the camera is above the water at 0 but still below the mirror plane at 0.02, so
    // the pass is skipped again.
    frame();
    EXPECT_EQ(renderer->stats().camerasRendered, 1);

    main->transform().setPosition(Vec3(0.f, 2.f, -6.f));
    main->transform().lookAt(Vec3(0.f, 0.f, 3.f));
    frame();
    EXPECT_EQ(renderer->stats().camerasRendered, 2);
    // The same texture check as under water, now with pixels: the skipped frames did not stop
    // later passes.
    EXPECT_FALSE(renderer->readTexture(*reflection->reflectionTexture()).rgba.empty());
}

}  // namespace
}  // namespace tq::render::test
