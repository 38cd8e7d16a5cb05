/*
 * Builds one outdoor scene in code and registers it twice, once with a small panel and once bare.
 * A height function is sampled into a heightmap, which shapes the terrain and then seats the
 * trees, rocks, crates, fire and camera, so they follow the ground when the function changes. The
 * panel's button reaches the demo component through an operation name, and the component flips the
 * renderer's fog flag and mirrors it in a label. The component has to exist before the panel,
 * which binds to it and gives it the label.
 */
#include "content/renderdemo.h"
#include "content/forest.h"

#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/heightmap.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/skybox.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::content {

namespace {

using render::Material;
using render::MeshRenderer;

// Shared by the sky and the fog, so distant ground blends towards the sky's colour; a separate fog
// colour would show as a band at the skyline.
const Vec4 kHorizon(0.74f, 0.80f, 0.84f, 1.f);

// Sums rolling hills, a bell-shaped pit centred on (8, 18) and ridges towards the far and side
// edges. At its centre the pit takes off the full 7; 18 units away it takes off 7 * exp(-324 /
// 180), about 1.2.
float groundHeight(float x, float z) {
    float hills = 3.5f * std::sin(x * 0.045f) * std::cos(z * 0.038f) +
                  1.6f * std::sin(x * 0.13f + 1.f) * std::sin(z * 0.11f);
    float dx = x - 8.f, dz = z - 18.f;
    float pit = -7.f * std::exp(-(dx * dx + dz * dz) / 180.f);
    // smoothstep is 0 up to its first edge and 1 from its second, so ground with z up to 15 and
    // |x| up to 30 gets no ridge, while z = 60 gets the full 14.
    float ridge =
        14.f * glm::smoothstep(15.f, 60.f, z) + 6.f * glm::smoothstep(30.f, 60.f, std::abs(x));
    return hills + pit + ridge;
}

// The tests run in order and steepness wins over height: a steep facet down in the pit is rock
// grey, not sand. For a unit normal, y is the cosine of the slope, so 0.82 is about 35 degrees.
Vec4 groundColor(const Vec3& centre, const Vec3& normal) {
    // A little per-facet variation keeps the low-poly look lively.
    float jitter = 0.04f * std::sin(centre.x * 12.9898f + centre.z * 78.233f);
    if (normal.y < 0.82f) return Vec4(0.50f + jitter, 0.48f + jitter, 0.45f + jitter, 1.f);
    // The water plane lies at -3.2, so the sand reaches 0.7 above it and forms a shore.
    if (centre.y < -2.5f) return Vec4(0.62f + jitter, 0.57f + jitter, 0.46f, 1.f);
    return Vec4(0.34f + jitter, 0.52f + jitter, 0.24f, 1.f);
}

// Switches the fog from a button; says so in the log for scripts.
class RenderDemo : public Component {
  public:
    RenderDemo() {
        // The button finds this operation by its text, so the name must match the one given to
        // bind in buildPanel.
        expose("ToggleFog", [this] { toggleFog(); });
    }
    Ref<ui::Text> fogLabel;

  private:
    void toggleFog() {
        auto* r = engine().service<render::Renderer>();
        // With no renderer service the press does nothing at all: no label change and no log line.
        if (!r) return;
        r->settings().fog = !r->settings().fog;
        if (fogLabel) fogLabel->text = r->settings().fog ? "fog: on" : "fog: off";
        log().info(r->settings().fog ? "fog on" : "fog off");
    }
};

// Mesh and material are shared pointers, so several objects can use one of each. The object is
// returned for the caller to rotate, scale or put on a layer.
GameObject& solid(Engine& e, const char* name, std::shared_ptr<render::Mesh> mesh,
                  std::shared_ptr<Material> material, Vec3 position) {
    GameObject& o = e.createObject(name);
    o.transform().setPosition(position);
    o.addComponent<MeshRenderer>(std::move(mesh), std::move(material));
    return o;
}

void buildWorld(Engine& e) {
    // Sky, fog and ambient light.
    if (auto* r = e.service<render::Renderer>()) {
        render::RenderSettings& s = r->settings();
        s.skybox =
            Material::sky(Vec4(0.30f, 0.50f, 0.78f, 1.f), kHorizon, Vec4(0.40f, 0.42f, 0.38f, 1.f));
        s.shadows = true;
        s.shadowDistance = 60.f;
        s.fog = true;
        s.fogColor = kHorizon;
        s.fogStart = 25.f;
        s.fogEnd = 160.f;
        s.ambientSky = Vec3(0.46f, 0.50f, 0.58f);
        s.ambientGround = Vec3(0.24f, 0.22f, 0.18f);
    }

    GameObject& sun = e.createObject("Directional Light");
    sun.transform().setEulerAngles(Vec3(38.f, -35.f, 0.f));
    sun.addComponent<render::Light>().color = Vec3(1.f, 0.93f, 0.80f);

    // Ground and the flooded quarry pit.
    const Heightmap ground =
        Heightmap::fromFunction(61, 61, 2.f, Vec3(-60.f, 0.f, -40.f), groundHeight);
    solid(e, "Terrain", render::meshes::terrain(ground, groundColor), Material::lit(Vec4(1.f)),
          Vec3(0.f));
    auto water = Material::lit(Vec4(0.22f, 0.42f, 0.55f, 0.78f));
    water->transparent = true;
    // Layer 4 is the one pond.cpp uses for its water, which is kept out of reflections.
    solid(e, "Water", render::meshes::plane(26.f, 26.f), water, Vec3(8.f, -3.2f, 18.f)).setLayer(4);

    // Pines on the gentler ground, out of the water.
    Random& rnd = e.random();
    // A rejected spot costs a try but places no tree, so the loop ends after 600 tries even if
    // fewer than 70 pines fit. The draws come from the engine's generator in a fixed order; adding
    // or moving one changes the trees that follow.
    for (int placed = 0, tries = 0; placed < 70 && tries < 600; ++tries) {
        float x = rnd.range(-55.f, 55.f), z = rnd.range(-25.f, 58.f);
        float y = ground.sample(x, z);
        // The first limit keeps trunks on ground at least 1.2 above the water. The second clears a
        // strip 12 wide on the camera's side, where the eye stands at (-2, -30).
        if (y < -2.f || (std::abs(x) < 6.f && z < -10.f)) continue;  // keep the view open
        GameObject& t = e.createObject("Pine");
        // Sunk by 0.2, so the downhill side of a trunk does not hang over sloping ground.
        t.transform().setPosition(Vec3(x, y - 0.2f, z));
        addTreeModel(e, t, TreeKind::Pine);
        t.transform().setEulerAngles(Vec3(0.f, rnd.range(0.f, 360.f), 0.f));
        t.transform().setLocalScale(Vec3(rnd.range(0.8f, 1.5f)));
        ++placed;
    }

    // Rocks, crates and a campfire near the camera.
    auto rock = render::meshes::sphere(1.f, 6, 4);
    auto stone = Material::lit(Vec4(0.55f, 0.53f, 0.50f, 1.f));
    for (Vec3 p : {Vec3(-4.f, 0.f, -14.f), Vec3(5.f, 0.f, -8.f), Vec3(14.f, 0.f, 4.f),
                   Vec3(-9.f, 0.f, 6.f)}) {
        GameObject& r = solid(e, "Rock", rock, stone, Vec3(p.x, ground.sample(p.x, p.z), p.z));
        r.transform().setLocalScale(Vec3(1.6f, 0.9f, 1.2f));
        // The yaw comes from the position, so the rocks differ from each other but not from run to
        // run: x = 5 gives 100 degrees.
        r.transform().setEulerAngles(Vec3(0.f, p.x * 20.f, 8.f));
    }
    auto crate = render::meshes::box(Vec3(1.2f));
    auto wood = Material::lit(Vec4(0.62f, 0.45f, 0.26f, 1.f));
    for (Vec3 p : {Vec3(2.f, 0.f, -20.f), Vec3(3.4f, 0.f, -19.4f), Vec3(2.6f, 1.2f, -19.8f)}) {
        // Half of the 1.2 box lifts its underside to the ground. The third crate's p.y adds one
        // whole box height, which stacks it on the other two.
        GameObject& c =
            solid(e, "Crate", crate, wood, Vec3(p.x, ground.sample(p.x, p.z) + 0.6f + p.y, p.z));
        c.transform().setEulerAngles(Vec3(0.f, p.x * 15.f, 0.f));
    }
    auto embers = Material::lit(Vec4(0.3f, 0.1f, 0.05f, 1.f));
    // Emission brightens only the cone itself; the light on the ground around it comes from the
    // point light below.
    embers->setColor("_Emission", Vec4(0.9f, 0.35f, 0.08f, 1.f));
    const Vec3 fire(-1.5f, ground.sample(-1.5f, -21.f), -21.f);
    solid(e, "Campfire", render::meshes::cone(0.5f, 0.7f, 5), embers, fire + Vec3(0.f, 0.35f, 0.f));
    GameObject& glow = e.createObject("Campfire Light");
    glow.transform().setPosition(fire + Vec3(0.f, 1.f, 0.f));
    render::Light& light = glow.addComponent<render::Light>();
    light.type = render::LightType::Point;
    light.color = Vec3(1.f, 0.55f, 0.25f);
    light.intensity = 1.5f;
    light.range = 7.f;

    // The view across the pit towards the ridge.
    GameObject& cam = e.createObject("Main Camera");
    cam.setTag("MainCamera");
    const Vec3 eye(-2.f, ground.sample(-2.f, -30.f) + 4.5f, -30.f);
    cam.transform().setPosition(eye);
    // The position must be set first, because lookAt turns the object from where it stands.
    cam.transform().lookAt(Vec3(6.f, 0.f, 10.f));
    render::Camera& camera = cam.addComponent<render::Camera>();
    camera.farClipPlane = 400.f;
}

void buildPanel(Engine& e, RenderDemo& demo) {
    GameObject& canvas = e.createObject("Canvas");
    canvas.addComponent<ui::Canvas>();
    auto child = [&](const char* name, GameObject& parent) -> GameObject& {
        return e.createObject(name, &parent.transform());
    };

    GameObject& panel = child("Panel", canvas);
    panel.addComponent<ui::RectTransform>().place(ui::anchor::kTopLeft, {440.f, 150.f},
                                                  {24.f, 24.f});
    panel.addComponent<ui::Image>().color = Vec4(0.07f, 0.09f, 0.10f, 0.72f);

    GameObject& title = child("Title", panel);
    title.addComponent<ui::RectTransform>().stretch(20.f, 14.f, 20.f, 80.f);
    ui::Text& t = title.addComponent<ui::Text>();
    t.text = "Timberline Quarry";
    t.fontSize = 30.f;
    t.face = ui::FontFace::Bold;

    GameObject& label = child("FogLabel", panel);
    label.addComponent<ui::RectTransform>().place(ui::anchor::kBottomRight, {180.f, 44.f},
                                                  {-20.f, -18.f});
    ui::Text& fog = label.addComponent<ui::Text>();
    // Written by hand to match the fog setting in buildWorld. Change both together, since after
    // this only toggleFog updates the label.
    fog.text = "fog: on";
    fog.fontSize = 22.f;
    fog.alignment = ui::Align::MiddleLeft;
    fog.color = Vec4(0.85f, 0.90f, 0.85f, 1.f);
    demo.fogLabel = &fog;

    GameObject& button = child("FogButton", panel);
    button.addComponent<ui::RectTransform>().place(ui::anchor::kBottomLeft, {180.f, 44.f},
                                                   {20.f, -18.f});
    button.addComponent<ui::Image>().color = Vec4(0.85f, 0.62f, 0.25f, 1.f);
    button.addComponent<ui::Button>().bind(demo, "ToggleFog");
    GameObject& caption = child("Text", button);
    ui::Text& c = caption.addComponent<ui::Text>();
    c.text = "Fog";
    c.fontSize = 24.f;
    c.alignment = ui::Align::MiddleCenter;
    c.color = Vec4(0.1f, 0.08f, 0.05f, 1.f);
}

}  // namespace

void registerRenderDemo(Engine& engine) {
    engine.registerScene(kRenderDemoScene, kRenderDemoBuildIndex, [](Engine& e) {
        buildWorld(e);
        RenderDemo& demo = e.createObject("RenderDemo").addComponent<RenderDemo>();
        buildPanel(e, demo);
    });
    // The same view without the panel: the application icon is a square
    // screenshot of it (scripts/make-icon.sh).
    engine.registerScene(kIconScene, kIconBuildIndex, [](Engine& e) { buildWorld(e); });
}

}  // namespace tq::content
