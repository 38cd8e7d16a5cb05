/*
 * Checks camera matrices, frustum culling, materials, render texture bookkeeping and PNG refusals
 * on the CPU, with no GL context. The camera tests hang cameras on a fixture engine that has no
 * renderer, then judge each matrix by where it sends points whose answer can be worked out by
 * hand. Table-driven tests run a list of cases through one body and name the failing case. The
 * renderer test wires a whole scene but leaves the GPU uninitialised, to show that a frame then
 * passes without effect.
 */
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/frustum.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"

namespace tq::render {
namespace {

// Takes a camera-space point through the projection and the perspective divide, so visible points
// end up in [-1, 1]. Under a perspective projection w is the distance ahead, so a point with z = 0
// would divide by zero; callers pass points in front of the camera.
Vec3 ndc(const Mat4& projection, const Vec3& cameraSpace) {
    Vec4 c = projection * Vec4(cameraSpace, 1.f);
    return Vec3(c) / c.w;
}

class CameraTest : public ::testing::Test {
  protected:
    // The camera belongs to the fixture's engine, and googletest builds a fresh fixture for each
    // test, so the reference holds until the test ends and no camera carries over to the next one.
    Camera& addCamera(const char* name, Vec3 position = Vec3(0.f), Vec3 euler = Vec3(0.f)) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(position);
        o.transform().setEulerAngles(euler);
        return o.addComponent<Camera>();
    }
    Engine engine;
};

// The offset and the quarter turn make sure that neither a missing translation nor a missing
// rotation can pass. Forward in the world has to come out as -z in camera space, while up and
// right keep their signs.
TEST_F(CameraTest, WorldToCameraLooksDownMinusZFromTheTransform) {
    Camera& cam = addCamera("Cam", Vec3(1.f, 2.f, 3.f), Vec3(0.f, 90.f, 0.f));
    const Transform& t = cam.transform();
    struct Case {
        Vec3 world;
        Vec3 cameraSpace;
    } cases[] = {
        {t.position(), {0, 0, 0}},
        {t.position() + t.forward() * 5.f, {0, 0, -5}},
        {t.position() + t.up() * 2.f, {0, 2, 0}},
        {t.position() + t.right() * 3.f, {3, 0, 0}},
    };
    const Mat4 view = cam.worldToCameraMatrix();
    for (const Case& c : cases) {
        Vec3 got = Vec3(view * Vec4(c.world, 1.f));
        EXPECT_NEAR(glm::distance(got, c.cameraSpace), 0.f, 1e-4f)
            << "got (" << got.x << ", " << got.y << ", " << got.z << ")";
    }
    // Scale never reaches the view.
    cam.transform().setLocalScale(Vec3(3.f));
    // The point is 1 unit ahead. If the scale of 3 leaked into the inverse, it would land at z =
    // -1/3 instead of -1.
    EXPECT_NEAR(
        glm::distance(Vec3(cam.worldToCameraMatrix() * Vec4(t.position() + t.forward(), 1.f)),
                      Vec3(0, 0, -1)),
        0.f, 1e-4f);
}

// The camera sits 10 units behind the origin, so the origin projects to the middle of the
// viewport, (0.5, 0.5). The z of the result is the distance ahead in world units, 10, and not a
// normalised depth.
TEST_F(CameraTest, ViewportPointsFollowTheView) {
    Camera& cam = addCamera("Cam", Vec3(0.f, 0.f, -10.f));
    Vec3 ahead = cam.worldToViewportPoint(Vec3(0.f));
    EXPECT_NEAR(ahead.x, 0.5f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.5f, 1e-5f);
    EXPECT_NEAR(ahead.z, 10.f, 1e-4f);
    EXPECT_GT(cam.worldToViewportPoint(Vec3(1.f, 0.f, 0.f)).x, 0.5f);
    EXPECT_GT(cam.worldToViewportPoint(Vec3(0.f, 1.f, 0.f)).y, 0.5f);
}

TEST_F(CameraTest, MatricesSetByHandWinUntilReset) {
    Camera& cam = addCamera("Cam", Vec3(0.f, 1.f, 0.f));
    const Mat4 fromTransform = cam.worldToCameraMatrix();
    const Mat4 custom = glm::translate(Mat4(1.f), Vec3(-5.f, 0.f, 0.f));
    cam.setWorldToCameraMatrix(custom);
    cam.transform().setPosition(Vec3(100.f));
    EXPECT_EQ(cam.worldToCameraMatrix(), custom);
    // The position comes from the inverse of the view in force, not from the transform: a view
    // that shifts x by -5 puts the point (5, 0, 0) at the camera's origin, although the transform
    // now stands at (100, 100, 100).
    EXPECT_NEAR(glm::distance(cam.position(), Vec3(5.f, 0.f, 0.f)), 0.f, 1e-5f);
    cam.resetWorldToCameraMatrix();
    // After the reset the view follows the transform again, so the transform must be back at its
    // starting place before the exact comparison can hold.
    cam.transform().setPosition(Vec3(0.f, 1.f, 0.f));
    EXPECT_EQ(cam.worldToCameraMatrix(), fromTransform);

    const Mat4 projection = cam.projectionMatrix();
    cam.setProjectionMatrix(Mat4(2.f));
    // Changed while the override is in force, to show that the fields are ignored until the reset.
    // Line by line the same pattern as for the view: 60 must equal the field's initial value for
    // the final comparison to match.
    cam.fieldOfView = 20.f;
    EXPECT_EQ(cam.projectionMatrix(), Mat4(2.f));
    cam.resetProjectionMatrix();
    cam.fieldOfView = 60.f;
    EXPECT_EQ(cam.projectionMatrix(), projection);
}

TEST_F(CameraTest, ProjectionFollowsFieldsAndTarget) {
    Camera& cam = addCamera("Cam");
    // No renderer: the screen is taken to be 1280x720.
    EXPECT_NEAR(cam.aspect(), 1280.f / 720.f, 1e-5f);
    // With a target texture the aspect comes from its size, 200 / 100 = 2. This texture stays set
    // for the rest of the test, and the orthographic check below relies on that ratio.
    cam.targetTexture = std::make_shared<RenderTexture>(200, 100);
    EXPECT_NEAR(cam.aspect(), 2.f, 1e-6f);
    cam.setAspect(0.5f);
    EXPECT_EQ(cam.aspect(), 0.5f);
    cam.resetAspect();
    EXPECT_NEAR(cam.aspect(), 2.f, 1e-6f);

    // The top edge of the view at distance d is d * tan(fov / 2).
    cam.fieldOfView = 90.f;
    // tan(45°) is 1, so at distance 4 the top edge lies at y = 4, which is 1 after the divide.
    Vec3 top = ndc(cam.projectionMatrix(), Vec3(0.f, 4.f, -4.f));
    EXPECT_NEAR(top.y, 1.f, 1e-5f);
    Vec3 nearPoint = ndc(cam.projectionMatrix(), Vec3(0.f, 0.f, -cam.nearClipPlane));
    EXPECT_NEAR(nearPoint.z, -1.f, 1e-5f);

    cam.orthographic = true;
    cam.orthographicSize = 3.f;
    // The orthographic size is half the view's height: 3 upwards and 3 * 2 = 6 sideways with the
    // texture's aspect. The depth of 50 has no influence on x and y here.
    Vec3 corner = ndc(cam.projectionMatrix(), Vec3(6.f, 3.f, -50.f));
    EXPECT_NEAR(corner.x, 1.f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.f, 1e-5f);
}

TEST_F(CameraTest, ObliqueProjectionMovesTheNearPlaneOntoTheClipPlane) {
    Camera& cam = addCamera("Cam");
    const Mat4 p = cam.projectionMatrix();
    // A tilted plane 3 m ahead, keeping what lies beyond it; the camera is
    // on its negative side.
    const Vec3 n = glm::normalize(Vec3(0.f, 0.2f, -1.f));
    const Vec3 onPlane(0.f, 0.f, -3.f);
    // Plane as (normal, d), where dot(normal, p) + d is the signed distance. Here d is about
    // -2.94, which is also the value at the camera's own origin, hence the check that it is
    // negative.
    const Vec4 clip(n, -glm::dot(n, onPlane));
    ASSERT_LT(clip.w, 0.f);
    const Mat4 o = cam.calculateObliqueMatrix(clip);

    // Any point of the plane lands on the near plane of clip space.
    const Vec3 u = glm::normalize(glm::cross(n, Vec3(1.f, 0.f, 0.f))), v = glm::cross(n, u);
    // u and v are perpendicular to n, so each offset stays in the plane. The three points are not
    // on one line, which is enough to fix the whole plane and not just the spot straight ahead.
    for (Vec2 s : {Vec2(0.f), Vec2(1.f, 0.5f), Vec2(-0.7f, 1.2f)}) {
        Vec3 q = onPlane + u * s.x + v * s.y;
        EXPECT_NEAR(ndc(o, q).z, -1.f, 1e-4f);
    }
    // In front of the camera but before the plane: clipped away.
    EXPECT_LT(ndc(o, Vec3(0.f, 0.f, -1.f)).z, -1.f);
    // Beyond the plane: kept.
    const float beyond = ndc(o, Vec3(0.f, 0.f, -10.f)).z;
    // The point at distance 10 must clear the new near plane and also stay short of the far limit,
    // which shifts when the near plane is tilted.
    EXPECT_GT(beyond, -1.f);
    EXPECT_LT(beyond, 1.f);
    // Where things land on screen does not change.
    const Vec3 q(1.f, -0.5f, -8.f);
    // x and y are compared after the divide by w, so this holds only if the oblique matrix leaves
    // w alone as well and changes nothing but depth.
    EXPECT_NEAR(ndc(o, q).x, ndc(p, q).x, 1e-5f);
    EXPECT_NEAR(ndc(o, q).y, ndc(p, q).y, 1e-5f);
}

TEST_F(CameraTest, MainIsTheActiveTaggedCameraAndAllCamerasRunInDepthOrder) {
    Camera& a = addCamera("A");
    Camera& b = addCamera("B");
    Camera& c = addCamera("C");
    Camera& d = addCamera("D");
    a.depth = 2.f;
    b.depth = -1.f;
    c.depth = 2.f;  // ties keep creation order
    d.depth = 0.f;
    EXPECT_EQ(Camera::main(engine), nullptr);
    c.gameObject().setTag("MainCamera");
    a.gameObject().setTag("MainCamera");
    // c was tagged first, yet a is the answer: with equal depths the order of creation decides,
    // not the order of tagging.
    EXPECT_EQ(Camera::main(engine), &a);
    a.setEnabled(false);
    EXPECT_EQ(Camera::main(engine), &c);

    // Two ways out of the list are covered at once: a is disabled as a component, d sits on an
    // inactive object. What remains is b at -1 and c at 2; once a is enabled again it returns
    // ahead of c, its equal in depth.
    d.gameObject().setActive(false);
    std::vector<Camera*> order = Camera::allCameras(engine);
    EXPECT_EQ(order, (std::vector<Camera*>{&b, &c}));
    a.setEnabled(true);
    order = Camera::allCameras(engine);
    EXPECT_EQ(order, (std::vector<Camera*>{&b, &a, &c}));
    EXPECT_EQ(Camera::current(), nullptr);
}

TEST(Frustum, KeepsWhatTheCameraCanSeeAndDropsTheRest) {
    const Mat4 view = glm::scale(Mat4(1.f), Vec3(1.f, 1.f, -1.f));  // at the origin, looking +z
    // The projection looks down -z, so the view flips z to make world +z the way ahead. With 60
    // degrees and aspect 1, the half-width at distance z is z * tan(30°), about 5.77 at z = 10.
    const Frustum f = Frustum::fromMatrix(Camera::perspective(60.f, 1.f, 0.3f, 100.f) * view);
    // Grows empty bounds by two opposite corners, giving a cube with sides of 2 * half.
    auto box = [](Vec3 centre, float half) {
        Bounds b;
        b.include(centre - Vec3(half));
        b.include(centre + Vec3(half));
        return b;
    };
    // The left edge at z = 10 is x = -5.77: a box from -7 to -5 crosses it, while one from -13 to
    // -11 stays outside even at its far face, where the edge is about -6.35. The box around the
    // camera must count as visible although its centre is before the near plane.
    struct Case {
        const char* what;
        Bounds b;
        bool visible;
    } cases[] = {
        {"ahead", box({0, 0, 10}, 1), true},
        {"behind", box({0, 0, -10}, 1), false},
        {"past the far plane", box({0, 0, 120}, 1), false},
        {"straddling the left edge", box({-6, 0, 10}, 1), true},
        {"wholly left", box({-12, 0, 10}, 1), false},
        {"wholly above", box({0, 12, 10}, 1), false},
        {"around the camera", box({0, 0, 0}, 5), true},
        {"empty", Bounds{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(f.intersects(c.b), c.visible) << c.what;
    // The near plane is at 0.3, so 1 is inside and 0.1 is too close.
    EXPECT_TRUE(f.contains(Vec3(0, 0, 1)));
    EXPECT_FALSE(f.contains(Vec3(0, 0, 0.1f)));
}

TEST(Materials, ShadersDeclareTheirPropertiesByName) {
    struct Case {
        Shader shader;
        std::vector<const char*> has;
        std::vector<const char*> hasNot;
    } cases[] = {
        {Shader::Lit, {"_Color", "_MainTex", "_Emission"}, {"_ReflectionTex", "_SkyColor"}},
        {Shader::Unlit, {"_Color", "_MainTex"}, {"_ReflectionTex", "_Emission"}},
        {Shader::Reflective,
         {"_Color", "_MainTex", "_ReflectionTex", "_ReflectionStrength"},
         {"_SkyColor"}},
        {Shader::Water,
         {"_Color", "_ReflectionTex", "_ReflectionStrength", "_Fresnel", "_RippleStrength",
          "_RippleScale", "_RippleSpeed"},
         {"_MainTex", "_SkyColor"}},
        {Shader::Sky,
         {"_SkyColor", "_HorizonColor", "_GroundColor", "_Exponent", "_SunSize"},
         {"_ReflectionTex"}},
    };
    for (const Case& c : cases) {
        // Nothing is set on the material, so a property it reports can only come from the shader's
        // declaration.
        Material m(c.shader);
        for (const char* n : c.has) EXPECT_TRUE(m.hasProperty(n)) << n;
        for (const char* n : c.hasNot) EXPECT_FALSE(m.hasProperty(n)) << n;
    }
}

TEST(Materials, PropertiesKeepTheirKindAndUnknownsGiveDefaults) {
    Material m(Shader::Reflective);
    auto rt = std::make_shared<RenderTexture>(256, 256, 16, "__MirrorReflection1");
    m.setTexture("_ReflectionTex", rt);
    m.setFloat("_ReflectionStrength", 0.25f);
    m.setColor(Vec4(1.f, 0.f, 0.f, 1.f));
    // std::get throws if the variant holds another alternative, so this line checks the kind of
    // texture as well as the pointer.
    EXPECT_EQ(std::get<std::shared_ptr<RenderTexture>>(m.getTexture("_ReflectionTex")), rt);
    EXPECT_EQ(m.getFloat("_ReflectionStrength"), 0.25f);
    EXPECT_EQ(m.color(), Vec4(1.f, 0.f, 0.f, 1.f));
    // Asked for as another kind, or never set: the neutral value.
    EXPECT_EQ(m.getFloat("_Color"), 0.f);
    EXPECT_EQ(m.getColor("_Nothing"), Vec4(1.f));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(m.getTexture("_Nothing")));
    // Setting an undeclared name adds it.
    m.setFloat("_Wave", 2.f);
    EXPECT_TRUE(m.hasProperty("_Wave"));
    EXPECT_EQ(m.getFloat("_Wave"), 2.f);
}

TEST(Materials, PropertyIdsResolveOnceAndAgreeWithNames) {
    const PropertyId wave("_WaveHeight"), again("_WaveHeight"), other("_WaveLength");
    EXPECT_EQ(wave, again);
    EXPECT_FALSE(wave == other);
    EXPECT_EQ(wave.name(), "_WaveHeight");
    EXPECT_EQ(props::emission(), PropertyId("_Emission"));
    // A lookup does not add the names it does not know.
    EXPECT_FALSE(PropertyId::known("_NeverUsedAnywhere").has_value());
    EXPECT_FALSE(Material().hasProperty("_NeverUsedAnywhere"));
    EXPECT_FALSE(PropertyId::known("_NeverUsedAnywhere").has_value());

    Material m(Shader::Lit);
    // Written through an id and read by name, then the reverse for the emission, so both routes
    // must reach the same slot.
    m.setFloat(wave, 0.5f);
    EXPECT_EQ(m.getFloat("_WaveHeight"), 0.5f);
    m.setColor("_Emission", Vec4(0.2f, 0.f, 0.f, 1.f));
    EXPECT_EQ(m.getColor(props::emission()), Vec4(0.2f, 0.f, 0.f, 1.f));
    EXPECT_TRUE(m.hasProperty(wave));
    // Having an id does not put a property on a material: this one was registered above but never
    // set here.
    EXPECT_FALSE(m.hasProperty(other));
    EXPECT_EQ(m.getFloat(other), 0.f);
}

// Materials alike but for colour share an instanced draw; anything else that
// shows apart keeps them apart.
TEST(Materials, AlikeButColourComparesEverythingElse) {
    auto image = std::make_shared<const Image>(2, 2, 255);
    // The change is applied to one of two Lit materials, the other being painted red, and `alike`
    // is the expected verdict for the pair.
    struct Case {
        const char* what;
        std::function<void(Material&)> change;
        bool alike;
    } cases[] = {
        {"nothing changed", [](Material&) {}, true},
        {"another colour", [](Material& m) { m.setColor(Vec4(0.f, 1.f, 0.f, 1.f)); }, true},
        {"another emission", [](Material& m) { m.setColor("_Emission", Vec4(1.f)); }, false},
        {"a texture", [&](Material& m) { m.setMainTexture(image); }, false},
        {"blended", [](Material& m) { m.transparent = true; }, false},
        {"one more property", [](Material& m) { m.setFloat("_Wave", 1.f); }, false},
    };
    for (const Case& c : cases) {
        Material a(Shader::Lit), b(Shader::Lit);
        a.setColor(Vec4(1.f, 0.f, 0.f, 1.f));
        c.change(b);
        EXPECT_EQ(a.alikeButColor(b), c.alike) << c.what;
        EXPECT_EQ(b.alikeButColor(a), c.alike) << c.what;
        // Equal hashes are demanded only of alike materials. Materials that differ may still
        // collide, so the hash can narrow a search but not replace the comparison.
        if (c.alike) {
            EXPECT_EQ(a.lookHash(), b.lookHash()) << c.what;
        }
    }
    EXPECT_FALSE(Material(Shader::Lit).alikeButColor(Material(Shader::Unlit)));
}

TEST(RenderTextures, HaveUniqueIdsAndKnowPowersOfTwo) {
    RenderTexture a(256, 256), b(300, 256, 0);
    EXPECT_NE(a.id(), 0u);
    EXPECT_NE(a.id(), b.id());
    EXPECT_TRUE(a.isPowerOfTwo());
    EXPECT_FALSE(b.isPowerOfTwo());
    EXPECT_EQ(a.depthBits(), 16);
    // Taken before the resize, so that the change of version can be seen. The object stays the
    // same, and only the version tells a holder that its size was changed.
    const auto v = a.version();
    a.setSize(512, 512);
    EXPECT_NE(a.version(), v);
    EXPECT_EQ(a.width(), 512);
}

// Listener that counts, to show that nothing reaches the scene without a GPU.
class CountingListener : public Component, public WillRenderObject {
  public:
    void onWillRenderObject(Camera&) override { ++calls; }
    int calls = 0;
};

TEST(RendererWithoutGpu, DoesNothingAndSaysWhyThereIsNoScreenshot) {
    Engine engine;
    auto capture = std::make_shared<CaptureSink>();
    engine.log().addSink(capture);
    // initGpu() is not called on this renderer, yet it is provided and stepped like a working one.
    auto renderer = std::make_shared<Renderer>();
    engine.provide(renderer);
    engine.addSystem(renderer, Renderer::kSystemOrder);
    GameObject& cam = engine.createObject("Cam");
    cam.addComponent<Camera>();
    GameObject& box = engine.createObject("Box");
    // Straight ahead of the camera at the origin, so a listener that stays silent cannot be
    // explained by culling.
    box.transform().setPosition(Vec3(0.f, 0.f, 5.f));
    box.addComponent<MeshRenderer>(meshes::box(), Material::lit(Vec4(1.f)));
    auto& listener = box.addComponent<CountingListener>();

    engine.step(1.0 / 60.0);
    // Rendering by hand is a second way in besides the engine's step, and the zero counts below
    // cover both.
    cam.getComponent<Camera>()->render();
    EXPECT_FALSE(renderer->hasGpu());
    EXPECT_EQ(renderer->framesRendered(), 0u);
    EXPECT_EQ(renderer->stats().camerasRendered, 0);
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(renderer->readScreen().width, 0);
    EXPECT_FALSE(saveScreenshot(engine, "never.png"));
    EXPECT_TRUE(capture->contains("no screenshot \"never.png\""));
}

TEST(Png, RefusesEmptyImagesAndMissingFolders) {
    std::string error;
    EXPECT_FALSE(writePng(Image{}, "x.png", &error));
    EXPECT_NE(error.find("empty"), std::string::npos);
    // The image is valid this time, so only the folder can cause the failure, and the message has
    // to name it.
    EXPECT_FALSE(writePng(Image(2, 2), "/nonexistent-folder/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-folder"), std::string::npos);
}

}  // namespace
}  // namespace tq::render
