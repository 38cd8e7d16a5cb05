/*
 * Draws small scenes on the GPU, reads the pixels back and compares samples, along with the
 * renderer's statistics, to expected values. A test builds cameras and objects on the fixture's
 * engine, adjusts the renderer's settings, calls frame() and then samples the screen or a render
 * texture, so a read has to follow the frame it checks. Settings and scene persist between frames,
 * which lets the loops change one thing at a time; two tests instead build a new engine per case
 * around the same renderer. Image rows count down from the top while viewport y counts up, hence
 * the flips where world points are projected. The mirror tests also render a second camera by
 * hand, before the surface that samples its texture is drawn.
 */
#include <gtest/gtest.h>

#include <filesystem>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "gpu_fixture.h"
#include "platform/render/light.h"
#include "platform/render/skybox.h"
#include "platform/ui/draw_list.h"

namespace tq::render::test {
namespace {

const Vec4 kRed(1.f, 0.f, 0.f, 1.f);
const Vec4 kGreen(0.f, 1.f, 0.f, 1.f);
const Vec4 kBlue(0.f, 0.f, 1.f, 1.f);
// Also what the tests expect where a camera with its default background draws nothing.
const Vec4 kBlack(0.f, 0.f, 0.f, 1.f);

// A 2 m square in the xy plane facing -z (towards the test camera), uv v up.
std::shared_ptr<Mesh> quadFacingCamera() {
    auto m = std::make_shared<Mesh>();
    // The corner order decides which side counts as the front. Reversing it would turn the visible
    // face to +z and swap the results of the culling test.
    m->addQuad(Vec3(-1.f, -1.f, 0.f), Vec3(-1.f, 1.f, 0.f), Vec3(1.f, 1.f, 0.f),
               Vec3(1.f, -1.f, 0.f));
    return m;
}

using Pixels = GpuTest;

TEST_F(Pixels, ObjectsShowTheirColourOnlyOnDrawnLayersAndInView) {
    struct Case {
        const char* what;
        // Bit n stands for layer n, so ~(1u << 3) draws all layers but 3.
        std::uint32_t mask;
        int layer;
        Vec3 position;
        Vec4 centre;
        int drawCalls;
        // Counts objects rejected by the view test. The object left out by its layer draws nothing
        // either, yet is expected to leave this at 0.
        int culled;
    } cases[] = {
        {"in view", ~0u, 0, {0, 0, 0}, kRed, 1, 0},
        {"layer not in the mask", ~(1u << 3), 3, {0, 0, 0}, kBlack, 0, 0},
        {"the only layer drawn", 1u << 3, 3, {0, 0, 0}, kRed, 1, 0},
        {"behind the camera", ~0u, 0, {0, 0, -10}, kBlack, 0, 1},
        {"off to the side", ~0u, 0, {30, 0, 0}, kBlack, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine drops the previous case's camera and box. The renderer is kept, so it has
        // to be provided and registered again before frame() can draw.
        engine = std::make_unique<Engine>();
        engine->provide(renderer);
        engine->addSystem(renderer, Renderer::kSystemOrder);
        addCamera().cullingMask = c.mask;
        addObject("Box", meshes::box(), kRed, c.position, c.layer);
        frame();
        EXPECT_TRUE(near(centre(), c.centre));
        EXPECT_EQ(renderer->stats().drawCalls, c.drawCalls);
        EXPECT_EQ(renderer->stats().objectsCulled, c.culled);
        // A camera counts as rendered even when its picture holds only the background.
        EXPECT_EQ(renderer->stats().camerasRendered, 1);
    }
}

// Two scenes share one engine, kept apart by layer masks and by 100 units along x. The green box
// can reach the screen only through the texture.
TEST_F(Pixels, RenderTextureReceivesTheCameraImageAndMaterialsSampleIt) {
    auto rt = std::make_shared<RenderTexture>(32, 32, 16, "probe");
    Camera& probe = addCamera("Probe", Vec3(100.f, 0.f, -5.f));
    probe.targetTexture = rt;
    probe.depth = -1.f;  // drawn before the screen camera that shows it
    probe.cullingMask = 1u << 2;
    addObject("Green", meshes::box(), kGreen, Vec3(100.f, 0.f, 0.f), 2);

    Camera& main = addCamera();
    main.cullingMask = 1u << 0;
    // Differs from the probe's black background, so the corner sample tells which camera cleared
    // the screen.
    main.backgroundColor = kBlue;
    // A white tint leaves the sampled texture colour unchanged.
    MeshRenderer& screen = addObject("Screen", quadFacingCamera(), Vec4(1.f));
    screen.sharedMaterial()->setMainTexture(rt);
    // Shrinks the quad to 1 m, which leaves background showing near the screen's corners.
    screen.transform().setLocalScale(Vec3(0.5f));

    frame();
    Image tex = renderer->readTexture(*rt);
    ASSERT_EQ(tex.width, 32);
    EXPECT_TRUE(near(pixel(tex, 16, 16), kGreen));
    EXPECT_TRUE(near(pixel(tex, 1, 1), kBlack));
    Image img = renderer->readScreen();
    EXPECT_TRUE(near(pixel(img, 32, 32), kGreen)) << "the quad shows the texture";
    EXPECT_TRUE(near(pixel(img, 2, 2), kBlue)) << "the screen has its own background";
    EXPECT_EQ(renderer->stats().camerasRendered, 2);
}

// The quad shows when exactly one of the two flags is set: facing the camera with normal culling,
// or turned away with inverted culling. With both or neither, its visible side is culled.
TEST_F(Pixels, InvertedCullingDrawsTheOtherFaces) {
    struct Case {
        bool facingCamera;
        bool inverted;
        Vec4 centre;
    } cases[] = {
        {true, false, kRed},
        {true, true, kBlack},
        {false, false, kBlack},
        {false, true, kRed},
    };
    addCamera();
    MeshRenderer& quad = addObject("Quad", quadFacingCamera(), kRed);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "facing camera " << c.facingCamera << ", inverted " << c.inverted);
        quad.transform().setEulerAngles(Vec3(0.f, c.facingCamera ? 0.f : 180.f, 0.f));
        renderer->settings().invertCulling = c.inverted;
        frame();
        EXPECT_TRUE(near(centre(), c.centre));
    }
}

// A scale of -1 on x reverses the winding of the transformed triangles. Unless the renderer allows
// for that when it picks the side to cull, the quad would vanish. It is symmetric about x = 0, so
// it still covers the same pixels.
TEST_F(Pixels, MirroringScaleKeepsFacesVisible) {
    addCamera();
    MeshRenderer& quad = addObject("Quad", quadFacingCamera(), kRed);
    quad.transform().setLocalScale(Vec3(-1.f, 1.f, 1.f));
    frame();
    EXPECT_TRUE(near(centre(), kRed));
}

// Counts will-render calls per camera.
class Listener : public Component, public WillRenderObject {
  public:
    void onWillRenderObject(Camera& camera) override {
        ++calls[&camera];
        // The current camera has to be set while the hook runs; the test also checks that it is
        // null again after the frame.
        EXPECT_EQ(Camera::current(), &camera);
    }
    // A camera that never calls leaves no entry. The test looks such cameras up with count(),
    // since operator[] would insert a zero.
    std::map<Camera*, int> calls;
};

// A and B see the box. Blind masks out its layer and Away looks in the opposite direction, so
// neither of them may call the hook.
TEST_F(Pixels, WillRenderRunsOncePerCameraThatDrawsTheObject) {
    Camera& a = addCamera("A");
    Camera& b = addCamera("B", Vec3(0.f, 0.f, -8.f));
    // With a target of its own, B cannot clear A's picture on the screen.
    b.targetTexture = std::make_shared<RenderTexture>(16, 16);
    Camera& blind = addCamera("Blind");
    blind.cullingMask = 1u << 5;
    Camera& away = addCamera("Away");
    away.transform().setEulerAngles(Vec3(0.f, 180.f, 0.f));
    // Drawn over A's picture rather than instead of it, so A still draws.
    blind.clearFlags = away.clearFlags = ClearFlags::Depth;
    MeshRenderer& box = addObject("Box", meshes::box(), kRed);
    box.sharedMaterials.push_back(Material::unlit(kGreen));  // two passes, still one call
    auto& seen = box.gameObject().addComponent<Listener>();
    auto& off = box.gameObject().addComponent<Listener>();
    off.setEnabled(false);

    frame();
    frame();
    // Two frames at one call each. A call per material pass would give 4.
    EXPECT_EQ(seen.calls[&a], 2);
    EXPECT_EQ(seen.calls[&b], 2);
    EXPECT_EQ(seen.calls.count(&blind), 0u);
    EXPECT_EQ(seen.calls.count(&away), 0u);
    EXPECT_TRUE(off.calls.empty());
    EXPECT_EQ(Camera::current(), nullptr);
}

// A mirror in miniature: from its hook, renders a hidden camera into a
// texture and hands it to its material.
class Mirror : public Component, public WillRenderObject {
  public:
    void onWillRenderObject(Camera& camera) override {
        // If the eye sees this object too, eye->render() comes back into this hook. Returning at
        // once ends the recursion and keeps askedBy at the outer camera.
        if (inside) return;
        inside = true;
        askedBy = &camera;
        // Has to finish inside the hook: the object is drawn right after it and samples this
        // texture in the same frame.
        eye->render();
        inside = false;
        gameObject().getComponent<MeshRenderer>()->sharedMaterial()->setTexture("_ReflectionTex",
                                                                                texture);
    }
    // Must be set before the first frame, because the hook uses it without a null check.
    Camera* eye = nullptr;
    Camera* askedBy = nullptr;
    std::shared_ptr<RenderTexture> texture;
    bool inside = false;
};

TEST_F(Pixels, HookCanRenderAnotherCameraBeforeItsObjectIsDrawn) {
    Camera& main = addCamera();
    main.cullingMask = 1u << 0;
    Camera& eye = addCamera("Eye", Vec3(50.f, 0.f, -5.f));
    // Disabled cameras are left out of the regular frame, so the hook's render() is the only thing
    // that draws this one. The expected count of 2 is the main camera plus that call.
    eye.setEnabled(false);
    eye.cullingMask = ~0u;  // sees the mirror too: the guard stops the recursion
    // Layer 1 is outside the main camera's mask, so green at the screen centre must have come
    // through the mirror's texture.
    addObject("Green", meshes::box(Vec3(4.f)), kGreen, Vec3(50.f, 0.f, 0.f), 1);
    GameObject& m = engine->createObject("Mirror");
    auto material = std::make_shared<Material>(Shader::Reflective);
    material->setFloat("_ReflectionStrength", 1.f);
    m.addComponent<MeshRenderer>(quadFacingCamera(), material);
    auto& mirror = m.addComponent<Mirror>();
    mirror.eye = &eye;
    mirror.texture = std::make_shared<RenderTexture>(kSize, kSize, 16, "__MirrorReflection");
    eye.targetTexture = mirror.texture;

    frame();
    EXPECT_EQ(mirror.askedBy, &main);
    EXPECT_TRUE(near(centre(), kGreen));
    EXPECT_EQ(renderer->stats().camerasRendered, 2);
}

// Lower depths draw first, and the background camera keeps its default. At depth 1 the boxes go on
// top of the red clear and stay; at -1 they are drawn first and the red clear wipes them out.
TEST_F(Pixels, CamerasDrawInDepthOrder) {
    struct Case {
        float boxCameraDepth;
        Vec4 centre;
    } cases[] = {{1.f, kGreen}, {-1.f, kRed}};
    for (const Case& c : cases) {
        engine = std::make_unique<Engine>();
        engine->provide(renderer);
        engine->addSystem(renderer, Renderer::kSystemOrder);
        Camera& back = addCamera("Background");
        back.backgroundColor = kRed;
        // Draws no objects; this camera contributes just its clear colour.
        back.cullingMask = 0;
        Camera& front = addCamera("Boxes");
        // Clearing depth alone keeps the red already on the screen around the box.
        front.clearFlags = ClearFlags::Depth;
        front.depth = c.boxCameraDepth;
        addObject("Box", meshes::box(), kGreen);
        frame();
        EXPECT_TRUE(near(centre(), c.centre)) << "box camera depth " << c.boxCameraDepth;
        Image img = renderer->readScreen();
        EXPECT_TRUE(near(pixel(img, 1, 1), kRed));
    }
}

// Hands the renderer a draw list that the test fills directly, with no layout step in between.
struct Widgets : ui::DrawListSource {
    const ui::DrawList& drawList() const override { return list; }
    ui::DrawList list;
};

TEST_F(Pixels, WidgetsDrawOverTheSceneInOrder) {
    addCamera();
    addObject("Wall", meshes::box(Vec3(10.f)), kBlue, Vec3(0.f, 0.f, 5.f));
    auto widgets = std::make_shared<Widgets>();
    ui::DrawList* list = &widgets->list;
    list->screenWidth = 640;  // the list's own pixels scale onto the screen
    list->screenHeight = 640;
    // Builds a rectangle from two triangles that share the diagonal from (x0, y0) to (x1, y1),
    // written out as six vertices without indices. Here y grows downwards.
    auto rect = [](float x0, float y0, float x1, float y1, Vec4 c) {
        ui::Batch b;
        b.vertices = {{{x0, y0}, {0, 0}, c}, {{x1, y0}, {1, 0}, c}, {{x1, y1}, {1, 1}, c},
                      {{x0, y0}, {0, 0}, c}, {{x1, y1}, {1, 1}, c}, {{x0, y1}, {0, 1}, c}};
        return b;
    };
    list->batches.push_back(rect(0, 0, 320, 640, kGreen));
    // A glyph atlas at half coverage, white text colour: half-way to white.
    auto atlas = std::make_shared<Image>(2, 2, 0x80000000u);
    ui::Batch glyph = rect(320, 0, 640, 320, Vec4(1.f));
    glyph.texture.image = atlas;
    // Coverage is taken from the first byte of each texel and scales the vertex colour. That is
    // why the later edit touches bytes 0, 4, 8 and 12 of the four texels.
    glyph.texture.alphaOnly = true;
    list->batches.push_back(glyph);
    // Later batches cover earlier ones.
    list->batches.push_back(rect(0, 600, 640, 640, kRed));
    engine->provide<ui::DrawListSource>(widgets);

    frame();
    Image img = renderer->readScreen();
    // 640 list units span 64 pixels, ten to a pixel. Pixel (48, 16) is near (485, 165), inside the
    // glyph; (16, 63) is near (165, 635), inside the red strip that starts at 600.
    EXPECT_TRUE(near(pixel(img, 16, 32), kGreen));
    // White at 0x80 / 0xff, about 0.5, over blue (0, 0, 1) lifts red and green to 0.5 and leaves
    // blue at 1.
    EXPECT_TRUE(near(pixel(img, 48, 16), Vec4(0.5f, 0.5f, 1.f, 1.f), 0.03f));
    EXPECT_TRUE(near(pixel(img, 48, 48), kBlue)) << "uncovered scene";
    EXPECT_TRUE(near(pixel(img, 16, 63), kRed));
    EXPECT_EQ(renderer->stats().uiDrawCalls, 3);

    // A changed picture is uploaded again.
    atlas->rgba[0] = atlas->rgba[4] = atlas->rgba[8] = atlas->rgba[12] = 255;
    // The version tells the renderer that the pixels differ from the copy it uploaded, so it has
    // to go up with each edit.
    ++atlas->version;
    frame();
    EXPECT_TRUE(near(pixel(renderer->readScreen(), 48, 16), Vec4(1.f)));
}

TEST_F(Pixels, SkyGradientRunsFromGroundToSky) {
    Camera& cam = addCamera();
    cam.clearFlags = ClearFlags::Skybox;
    auto& sky = cam.gameObject().addComponent<Skybox>();
    // The colours run from the top of the sky through the horizon to the ground.
    sky.material = Material::sky(kRed, kGreen, kBlue);
    sky.material->setFloat("_Exponent", 1.f);
    frame();
    Image img = renderer->readScreen();
    // Row 0 is the top of the picture. The view does not reach straight up or down, so the outer
    // rows are blends and are only checked for which colour dominates.
    const Vec4 top = pixel(img, 32, 0), middle = pixel(img, 32, 32), bottom = pixel(img, 32, 63);
    EXPECT_GT(top.r, top.b);
    EXPECT_GT(bottom.b, bottom.r);
    EXPECT_GT(middle.g, 0.9f);
    // The scene has no objects; the one draw call is the sky itself.
    EXPECT_EQ(renderer->stats().drawCalls, 1);

    // Without its own sky the camera uses the scene's.
    sky.setEnabled(false);
    // One colour for all three bands makes the centre blue wherever the gradient is sampled.
    renderer->settings().skybox = Material::sky(kBlue, kBlue, kBlue);
    frame();
    EXPECT_TRUE(near(centre(), kBlue));
}

TEST_F(Pixels, LightingFollowsTheSunAndThePixelLightCount) {
    // Equal sky and ground light makes the ambient part 0.1 whichever way a surface faces.
    renderer->settings().ambientSky = renderer->settings().ambientGround = Vec3(0.1f);
    addCamera();
    GameObject& q = engine->createObject("Quad");
    q.addComponent<MeshRenderer>(quadFacingCamera(), Material::lit(Vec4(1.f)));
    GameObject& sun = engine->createObject("Sun");
    Light& sunLight = sun.addComponent<Light>();
    sunLight.color = Vec3(0.5f);
    GameObject& lamp = engine->createObject("Lamp");
    lamp.transform().setPosition(Vec3(0.f, 0.f, -1.f));
    Light& point = lamp.addComponent<Light>();
    point.type = LightType::Point;
    point.color = Vec3(0.3f);
    // The lamp is 1 unit from the quad, so the expected falloff is (1 - 1/100) squared, about
    // 0.98. It adds 0.3 * 0.98 = 0.294, and the last case comes to about 0.394.
    point.range = 100.f;

    struct Case {
        const char* what;
        float sunYaw;  // 0: shines along +z, onto the quad's face
        // Limits point lights and not the sun: at 0 the lamp adds nothing, while the first case
        // still gets the sun's 0.5.
        int pixelLights;
        float brightness;
    } cases[] = {
        {"sun on the face, no point lights", 0.f, 0, 0.1f + 0.5f},
        {"sun behind the quad", 180.f, 0, 0.1f},
        {"sun behind, one point light", 180.f, 1, 0.1f + 0.3f * 0.99f * 0.99f},
    };
    for (const Case& c : cases) {
        sun.transform().setEulerAngles(Vec3(0.f, c.sunYaw, 0.f));
        renderer->settings().pixelLightCount = c.pixelLights;
        frame();
        EXPECT_TRUE(near(centre(), Vec4(c.brightness), 0.03f)) << c.what;
    }
}

TEST_F(Pixels, SunShadowsFallOnlyWhereACasterBlocksTheSun) {
    RenderSettings& settings = renderer->settings();
    settings.ambientSky = settings.ambientGround = Vec3(0.1f);
    settings.shadowStrength = 1.f;
    Camera& cam = addCamera("Main Camera", Vec3(0.f, 5.f, -5.f));
    cam.transform().lookAt(Vec3(0.f));
    GameObject& sun = engine->createObject("Sun");
    sun.transform().setEulerAngles(Vec3(90.f, 0.f, 0.f));
    // Checks that a pitch of 90 degrees points the sun down; the expected shadow positions depend
    // on it.
    ASSERT_LT(sun.transform().forward().y, -0.99f);
    // Lit ground is 0.1 ambient + 0.5 sun = 0.6. At shadow strength 1 a shaded spot keeps just the
    // 0.1.
    sun.addComponent<Light>().color = Vec3(0.5f);
    engine->createObject("Floor").addComponent<MeshRenderer>(meshes::plane(20.f, 20.f),
                                                             Material::lit(Vec4(1.f)));
    GameObject& box = engine->createObject("Box");
    // The box spans heights 2 to 4. The camera's line of sight to the origin is at height 1 where
    // it reaches the box's near side at z = -1, so it passes underneath: the box shades that spot
    // without hiding it.
    box.transform().setPosition(Vec3(0.f, 3.f, 0.f));
    MeshRenderer& caster =
        box.addComponent<MeshRenderer>(meshes::box(Vec3(2.f)), Material::lit(Vec4(1.f)));
    // Samples the last frame at the pixel where a world point appears. Call it after frame(), and
    // only with points in view.
    auto at = [&](Vec3 world) {
        Vec3 v = cam.worldToViewportPoint(world);
        return pixel(renderer->readScreen(), static_cast<int>(v.x * kSize),
                     static_cast<int>((1.f - v.y) * kSize));
    };
    struct Case {
        const char* what;
        bool shadows;
        bool casts;
        float underBox;
    } cases[] = {
        {"shadows on", true, true, 0.1f},
        {"shadows off", false, true, 0.6f},
        {"the box casts none", true, false, 0.6f},
    };
    for (const Case& c : cases) {
        settings.shadows = c.shadows;
        caster.castShadows = c.casts;
        frame();
        EXPECT_TRUE(near(at(Vec3(0.f, 0.f, 0.f)), Vec4(c.underBox), 0.03f)) << c.what;
        // The sun is overhead, so the shadow keeps to the box's footprint, x from -1 to 1, and x =
        // 4 stays lit.
        EXPECT_TRUE(near(at(Vec3(4.f, 0.f, 0.f)), Vec4(0.6f), 0.03f)) << c.what << ": open ground";
        // The floor counts as a caster too: 2 with the box, 1 when the box opts out, 0 with
        // shadows off.
        EXPECT_EQ(renderer->stats().shadowCasters, c.shadows ? (c.casts ? 2 : 1) : 0) << c.what;
    }
}

TEST_F(Pixels, FogFadesDistantObjectsIntoItsColour) {
    addCamera();
    addObject("Box", meshes::box(), kRed, Vec3(0.f, 0.f, 20.f));
    RenderSettings& s = renderer->settings();
    s.fogColor = kBlue;
    s.fogStart = 0.f;
    s.fogEnd = 10.f;
    // The fog range already ends in front of the box, but fog is not switched on yet, so this
    // frame must still be red.
    frame();
    EXPECT_TRUE(near(centre(), kRed));
    s.fog = true;
    frame();
    EXPECT_TRUE(near(centre(), kBlue));
    s.fogEnd = 80.f;  // about a quarter of the way in
    frame();
    // A quarter of fog would give about 0.75 red and 0.25 blue; the bounds below leave room around
    // those values.
    Vec4 c = centre();
    EXPECT_GT(c.r, 0.6f);
    EXPECT_GT(c.b, 0.15f);
}

TEST_F(Pixels, ChangedMeshesAreUploadedAgain) {
    addCamera();
    auto mesh = quadFacingCamera();
    // The white material lets the vertex colours assigned later show unchanged.
    addObject("Quad", mesh, Vec4(1.f));
    frame();
    EXPECT_TRUE(near(centre(), Vec4(1.f)));
    mesh->colors.assign(mesh->vertexCount(), kGreen);
    // As with images, raising the version is what gets the edited mesh uploaded again.
    ++mesh->version;
    frame();
    EXPECT_TRUE(near(centre(), kGreen));
}

TEST_F(Pixels, ScreenshotWritesTheLastFrameAsPng) {
    addCamera();
    addObject("Box", meshes::box(), kRed);
    frame();
    const auto file = std::filesystem::temp_directory_path() / "tq_render_screenshot.png";
    // Removes a leftover from an earlier run, which could otherwise pass for this run's output.
    std::filesystem::remove(file);
    ASSERT_TRUE(saveScreenshot(*engine, file));
    int w = 0, h = 0, n = 0;
    // The final 4 asks for four channels whatever the file holds, so the buffer is w * h * 4
    // bytes; n receives the file's own channel count.
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    Image img(w, h);
    std::copy(data, data + w * h * 4, img.rgba.begin());
    stbi_image_free(data);
    EXPECT_EQ(w, kSize);
    EXPECT_EQ(h, kSize);
    EXPECT_TRUE(near(pixel(img, 32, 32), kRed));
    EXPECT_TRUE(near(pixel(img, 0, 0), kBlack));
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace tq::render::test

namespace tq::render::test {
namespace {

// The reflection recipe a mirror component follows: the view reflected
// about the plane, an oblique near plane on the mirror, inverted culling,
// drawn into a texture the mirror's material samples on screen.
class MirrorRecipe : public GpuTest {
  protected:
    // Reflects points about the plane n.x + w = 0, given as (n, w): the 3x3 part is I - 2nn^T and
    // the translation is -2wn. n must have unit length, or the result also scales. For y = 0, p is
    // (0, 1, 0, 0), so only m[1][1] changes, to -1, and (x, y, z) maps to (x, -y, z).
    static Mat4 reflectionAbout(const Vec4& p) {
        Mat4 m(1.f);  // column-major: m[column][row]
        m[0][0] = 1 - 2 * p.x * p.x;
        m[1][0] = -2 * p.x * p.y;
        m[2][0] = -2 * p.x * p.z;
        m[3][0] = -2 * p.w * p.x;
        m[0][1] = -2 * p.y * p.x;
        m[1][1] = 1 - 2 * p.y * p.y;
        m[2][1] = -2 * p.y * p.z;
        m[3][1] = -2 * p.w * p.y;
        m[0][2] = -2 * p.z * p.x;
        m[1][2] = -2 * p.z * p.y;
        m[2][2] = 1 - 2 * p.z * p.z;
        m[3][2] = -2 * p.w * p.z;
        return m;
    }

    // Renders the reflection of `main` about the plane y = 0 into `texture`.
    void reflect(Camera& main, Camera& eye, const std::shared_ptr<RenderTexture>& texture,
                 bool oblique) {
        const Vec3 normal(0.f, 1.f, 0.f), pos(0.f);
        const Vec4 plane(normal, -glm::dot(normal, pos));
        // The reflection applies first, then the main view, so the eye sees the mirrored world
        // from the main camera's place.
        eye.setWorldToCameraMatrix(main.worldToCameraMatrix() * reflectionAbout(plane));
        const Mat4 m = eye.worldToCameraMatrix();
        // Moves the plane into the eye's space: the point takes w = 1 to pick up the translation,
        // the normal w = 0 to skip it. The view only rotates, reflects and shifts, so the normal
        // needs no inverse transpose.
        const Vec3 cpos = Vec3(m * Vec4(pos, 1.f));
        const Vec3 cnormal = glm::normalize(Vec3(m * Vec4(normal, 0.f)));
        const Vec4 clip(cnormal, -glm::dot(cpos, cnormal));
        // The oblique matrix puts the near plane on the mirror and keeps the side the normal
        // points to, so things under the floor are clipped. Otherwise the main camera's own
        // projection is used.
        eye.setProjectionMatrix(oblique ? main.calculateObliqueMatrix(clip)
                                        : main.projectionMatrix());
        eye.targetTexture = texture;
        // Leaves out layer 4, the mirror itself, which would otherwise be drawn into the texture
        // it samples.
        eye.cullingMask = ~(1u << 4);
        // The reflection reverses the winding of the triangles, so the other side has to be
        // culled. The setting applies to the whole renderer and must be put back before the
        // regular frame draws.
        renderer->settings().invertCulling = true;
        eye.render();
        renderer->settings().invertCulling = false;
    }
};

TEST_F(MirrorRecipe, ShowsWhatIsAboveTheMirrorAndNothingBelowIt) {
    Camera& main = addCamera("Main Camera", Vec3(0.f, 2.f, -6.f));
    main.transform().lookAt(Vec3(0.f, 0.f, 0.f));
    Camera& eye = addCamera("Mirror Camera");
    // Only reflect() draws this camera, with matrices it has just set.
    eye.setEnabled(false);
    auto texture = std::make_shared<RenderTexture>(kSize, kSize, 16);

    auto mat = std::make_shared<Material>(Shader::Reflective);
    mat->setFloat("_ReflectionStrength", 1.f);
    GameObject& floor = engine->createObject("Mirror");
    floor.setLayer(4);
    floor.addComponent<MeshRenderer>(meshes::plane(40.f, 40.f), mat);

    const Vec3 above(0.f, 1.f, 4.f);
    addObject("Above", meshes::box(Vec3(1.5f)), kRed, above);
    // Under the floor, exactly where the reflected view of the red box passes:
    // only the oblique near plane keeps it out of the reflection.
    const Vec3 ray = Vec3(0.f, -1.f, 4.f) - main.transform().position();
    // The ray runs from the camera at (0, 2, -6) towards the red box's mirror image at (0, -1, 4).
    // Three tenths along it is (0, 1.1, -3), so the green box goes to (0, -1.1, -3). Reflected, it
    // lies in front of the red one, while the floor hides it from the main camera's direct view.
    const Vec3 hidden = main.transform().position() + ray * 0.3f;
    addObject("Below", meshes::box(Vec3(0.6f)), kGreen, Vec3(hidden.x, -hidden.y, hidden.z));
    mat->setTexture("_ReflectionTex", texture);

    // The red box at height 1 appears in the mirror as if at height -1; this finds the pixel to
    // sample for it.
    const Vec3 v = main.worldToViewportPoint(Vec3(0.f, -1.f, 4.f));
    const int px = static_cast<int>(v.x * kSize), py = static_cast<int>((1.f - v.y) * kSize);
    struct Case {
        bool oblique;
        Vec4 inMirror;
    } cases[] = {{true, kRed}, {false, kGreen}};
    for (const Case& c : cases) {
        // Has to come before frame(), which draws the floor with whatever the texture holds by
        // then.
        reflect(main, eye, texture, c.oblique);
        frame();
        EXPECT_TRUE(near(pixel(renderer->readScreen(), px, py), c.inMirror))
            << "oblique " << c.oblique;
    }
}

}  // namespace
}  // namespace tq::render::test
