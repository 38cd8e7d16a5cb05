// Contents: [ground] height and colour; [sky] light by the time of day;
// [trees] the vegetation's meshes and scatter; [water] pond, lake, river;
// [weather] rain and snow round the view; [animals] the groups of an entry.
#include "content/level_world.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "ai/ai.h"
#include "camera/reflection.h"
#include "content/animal_agent.h"
#include "content/forest.h"
#include "content/pond.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/waypoint_route.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"

namespace tq::content {

namespace {
using render::Material;
using render::MeshRenderer;
constexpr float kTau = 6.2831853f;
constexpr int kWaterLayer = 4;  // never in a reflection, as the pond's

Vec4 rgb(const std::array<float, 3>& c, float a = 1.f) { return Vec4(c[0], c[1], c[2], a); }

// The river's middle at depth z.
float riverCentre(const LevelEntry& e, float z) {
    const LevelRiver& r = e.terrain.river;
    return r.offset + r.sway * std::sin(z * kTau / 90.f + static_cast<float>(e.terrain.seed % 7));
}

// How far the river lowers the ground (0 outside its banks); the ford at
// crossingZ is a bar of shallows.
float riverCut(const LevelEntry& e, float x, float z) {
    const LevelRiver& r = e.terrain.river;
    if (!r.present) return 0.f;
    const float d = std::abs(x - riverCentre(e, z));
    float depth = r.depth;
    const float ford = 1.f - glm::smoothstep(2.5f, 5.f, std::abs(z - r.crossingZ));
    depth = glm::mix(depth, 0.35f, ford);
    return depth * (1.f - glm::smoothstep(r.width * 0.5f, r.width * 0.5f + 4.f, d));
}

// How far the quarry lowers the ground: a floor with cliff walls, a gentle
// ramp down on the side facing the level's middle, a basin for its lake.
float pitCut(const LevelEntry& e, float x, float z) {
    const LevelPit& p = e.terrain.pit;
    if (!p.present) return 0.f;
    const Vec2 off(x - p.x, z - p.z);
    const float d = glm::length(off);
    if (d > p.radius + 1.f) return 0.f;
    Vec2 toMiddle(-p.x, -p.z);
    toMiddle = glm::length(toMiddle) > 1.f ? glm::normalize(toMiddle) : Vec2(0.f, -1.f);
    const float along = glm::dot(off, toMiddle);
    const float lateral = std::abs(off.x * toMiddle.y - off.y * toMiddle.x);
    const float ramp = along > 0.f ? 1.f - glm::smoothstep(5.f, 10.f, lateral) : 0.f;
    // The ramp falls evenly from the rim to the floor over 0.62 of the way in, clear of
    // the lake.
    const float wallCut = p.depth * (1.f - glm::smoothstep(p.radius - 3.f, p.radius, d));
    const float rampCut = p.depth * std::clamp((p.radius - d) / (0.62f * p.radius), 0.f, 1.f);
    float cut = glm::mix(wallCut, rampCut, ramp);
    if (p.lake) cut += 1.6f * (1.f - glm::smoothstep(p.radius * 0.3f, p.radius * 0.45f, d));
    return cut;
}

float pondCut(const LevelEntry& e, float x, float z) {
    if (!e.pond.present) return 0.f;
    return pondBasin({Vec3(e.pond.x, 0.f, e.pond.z), e.pond.radius, 0.6f}, x, z);
}
}  // namespace

// --- [ground] --------------------------------------------------------------

float levelHeight(const LevelEntry& e, float x, float z) {
    const LevelTerrain& t = e.terrain;
    const float s = static_cast<float>(t.seed % 97) * 0.37f;
    const float half = t.size * 0.5f;
    // Rolling ground: a few waves of the seed's own phases.
    float h = t.noise * (0.6f * std::sin(x * 0.07f + s) * std::cos(z * 0.06f - s) +
                         0.3f * std::sin(x * 0.19f - 2.f * s + z * 0.13f) +
                         0.15f * std::cos(z * 0.31f + x * 0.05f + s));
    // The play area's rim rises to hills.
    const float r = std::max(std::abs(x), std::abs(z)) * 0.5f + std::hypot(x, z) * 0.5f;
    h += t.rim * glm::smoothstep(half * 0.45f, half * 0.95f, r);
    // Ridges run across the level, kept off the player's start; gentle
    // enough (under 40 degrees at 12 m high) that animals cross them.
    if (t.ridges > 0.f) {
        const float wave = std::pow(std::sin(z * kTau / 90.f + s + x * 0.012f), 2.f);
        const float clear = glm::smoothstep(8.f, 26.f, std::hypot(x - e.startX, z - e.startZ));
        h += t.ridges * wave * clear;
    }
    return h - pitCut(e, x, z) - riverCut(e, x, z) - pondCut(e, x, z);
}

Heightmap levelGround(const LevelEntry& e) {
    constexpr float cell = 2.f;
    const int n = static_cast<int>(std::round(e.terrain.size / cell)) + 1;
    const float half = e.terrain.size * 0.5f;
    return Heightmap::fromFunction(n, n, cell, Vec3(-half, 0.f, -half),
                                   [&e](float x, float z) { return levelHeight(e, x, z); });
}

Vec4 levelGroundColor(const LevelEntry& e, const Vec3& c, const Vec3& normal) {
    const float jitter = 0.04f * std::sin(c.x * 12.9898f + c.z * 78.233f);
    const Vec4 grass = rgb(e.terrain.grass) + Vec4(jitter, jitter, 0.f, 0.f);
    const Vec4 rock = rgb(e.terrain.rock) + Vec4(Vec3(jitter), 0.f);
    const Vec4 snow(0.92f + jitter * 0.5f, 0.94f + jitter * 0.5f, 0.97f, 1.f);
    const Vec4 mud(0.36f + jitter, 0.30f + jitter, 0.22f, 1.f);
    if (normal.y < 0.8f) return rock;
    if (e.terrain.snowLine >= 0.f && c.y > e.terrain.snowLine + 2.f * jitter * 10.f) return snow;
    if (riverCut(e, c.x, c.z) > 0.15f || pondCut(e, c.x, c.z) > 0.2f) return mud;
    if (e.terrain.pit.present && pitCut(e, c.x, c.z) > 0.5f) return glm::mix(rock, grass, 0.35f);
    return grass;
}

namespace {

// --- [sky] -----------------------------------------------------------------

struct Light3 {
    Vec3 sky, horizon, ground, sun, ambientSky, ambientGround;
    float sunIntensity;
};

Light3 lightAt(float hours) {
    const Light3 noon{{0.30f, 0.50f, 0.78f}, {0.74f, 0.80f, 0.84f}, {0.40f, 0.42f, 0.38f},
                      {1.f, 0.94f, 0.82f},   {0.42f, 0.46f, 0.52f}, {0.22f, 0.20f, 0.17f}, 1.f};
    const Light3 dusk{{0.22f, 0.26f, 0.50f}, {0.96f, 0.58f, 0.36f}, {0.30f, 0.22f, 0.20f},
                      {1.f, 0.58f, 0.34f},   {0.40f, 0.32f, 0.36f}, {0.18f, 0.13f, 0.12f}, 0.85f};
    const Light3 night{{0.02f, 0.03f, 0.09f}, {0.07f, 0.09f, 0.16f}, {0.03f, 0.03f, 0.05f},
                       {0.46f, 0.56f, 0.82f}, {0.10f, 0.12f, 0.20f}, {0.04f, 0.04f, 0.06f}, 0.32f};
    auto mix = [](const Light3& a, const Light3& b, float k) {
        return Light3{glm::mix(a.sky, b.sky, k),           glm::mix(a.horizon, b.horizon, k),
                      glm::mix(a.ground, b.ground, k),     glm::mix(a.sun, b.sun, k),
                      glm::mix(a.ambientSky, b.ambientSky, k),
                      glm::mix(a.ambientGround, b.ambientGround, k),
                      glm::mix(a.sunIntensity, b.sunIntensity, k)};
    };
    if (hours >= 12.f) {
        if (hours < 16.f) return noon;
        if (hours < 19.f) return mix(noon, dusk, glm::smoothstep(16.f, 19.f, hours));
        return mix(dusk, night, glm::smoothstep(19.f, 21.5f, hours));
    }
    if (hours > 8.f) return noon;
    if (hours > 5.5f) return mix(dusk, noon, glm::smoothstep(5.5f, 8.f, hours));
    return mix(night, dusk, glm::smoothstep(3.5f, 5.5f, hours));
}

void buildSky(Engine& e, const LevelEntry& entry, Transform& parent) {
    const LevelSky& sky = entry.sky;
    const Light3 l = lightAt(sky.timeOfDay);
    if (auto* r = e.service<render::Renderer>()) {
        render::RenderSettings& s = r->settings();
        s.skybox = Material::sky(Vec4(l.sky, 1.f), rgb(sky.fogColor), Vec4(l.ground, 1.f));
        s.ambientSky = l.ambientSky;
        s.ambientGround = l.ambientGround;
        s.fog = true;
        s.fogColor = rgb(sky.fogColor);
        s.fogStart = sky.fogStart;
        s.fogEnd = sky.fogEnd;
        s.shadows = l.sunIntensity > 0.5f;
        s.shadowDistance = 50.f;
    }
    GameObject& sun = e.createObject("Directional Light", &parent);
    // The sun climbs from the east to noon's height and sinks west; at night
    // the moon stands high.
    const bool night = sky.timeOfDay >= 20.f || sky.timeOfDay < 4.5f;
    const float elevation =
        night ? 55.f : std::max(12.f, 58.f * std::sin(glm::pi<float>() * (sky.timeOfDay - 6.f) / 12.f));
    sun.transform().setEulerAngles({elevation, -30.f + 8.f * (sky.timeOfDay - 12.f), 0.f});
    auto& light = sun.addComponent<render::Light>();
    light.color = l.sun;
    light.intensity = l.sunIntensity;
}

// --- [trees] ---------------------------------------------------------------

Mat4 at(const Vec3& p) { return glm::translate(Mat4(1.f), p); }

std::shared_ptr<render::Mesh> birchMesh() {
    auto m = std::make_shared<render::Mesh>();
    m->append(*render::meshes::cylinder(0.16f, 3.4f, 5), at({0, 1.7f, 0}), Vec4(0.90f, 0.89f, 0.84f, 1.f));
    for (float y : {0.8f, 1.9f, 2.7f})
        m->append(*render::meshes::cylinder(0.17f, 0.12f, 5), at({0, y, 0}), Vec4(0.15f, 0.14f, 0.13f, 1.f));
    m->append(*render::meshes::sphere(1.3f, 6, 4), at({0, 4.1f, 0}), Vec4(0.50f, 0.66f, 0.26f, 1.f));
    m->append(*render::meshes::sphere(0.9f, 6, 4), at({0.4f, 5.0f, 0.2f}), Vec4(0.58f, 0.72f, 0.30f, 1.f));
    return m;
}

std::shared_ptr<render::Mesh> deadPineMesh() {
    auto m = std::make_shared<render::Mesh>();
    const Vec4 wood(0.42f, 0.38f, 0.34f, 1.f);
    m->append(*render::meshes::cone(0.3f, 6.f, 5), at({0, 3.f, 0}), wood);
    for (int i = 0; i < 4; ++i) {
        const float y = 2.2f + 0.9f * static_cast<float>(i), a = 1.7f * static_cast<float>(i);
        m->append(*render::meshes::box({1.6f - 0.3f * static_cast<float>(i), 0.08f, 0.08f}),
                  at({0, y, 0}) * glm::rotate(Mat4(1.f), a, Vec3(0, 1, 0)), wood);
    }
    return m;
}

std::shared_ptr<render::Mesh> snowPineMesh() {
    auto tree = std::make_shared<render::Mesh>();
    tree->append(*pineMesh());
    tree->append(*render::meshes::cone(0.8f, 1.2f, 6), at({0, 5.3f, 0}), Vec4(0.93f, 0.95f, 0.98f, 1.f));
    tree->append(*render::meshes::cone(1.25f, 0.6f, 6), at({0, 4.0f, 0}), Vec4(0.90f, 0.93f, 0.97f, 1.f));
    return tree;
}

std::shared_ptr<render::Mesh> bushMesh() {
    auto m = std::make_shared<render::Mesh>();
    m->append(*render::meshes::sphere(0.8f, 6, 4), at({0, 0.45f, 0}), Vec4(0.20f, 0.36f, 0.16f, 1.f));
    m->append(*render::meshes::sphere(0.6f, 6, 4), at({0.6f, 0.35f, 0.2f}), Vec4(0.24f, 0.40f, 0.18f, 1.f));
    m->append(*render::meshes::sphere(0.55f, 6, 4), at({-0.5f, 0.3f, -0.3f}), Vec4(0.18f, 0.33f, 0.15f, 1.f));
    return m;
}

// True where nothing grows: the clearings, the start, the water, the pit's
// floor, the ground round every animal group.
bool keptClear(const LevelEntry& e, float x, float z, float margin) {
    for (const Clearing& c : e.vegetation.clearings)
        if (std::hypot(x - c.x, z - c.z) < c.radius + margin) return true;
    if (std::hypot(x - e.startX, z - e.startZ) < 9.f + margin) return true;
    for (const AnimalGroup& g : e.animals)
        if (std::hypot(x - g.x, z - g.z) < g.route + g.spread * static_cast<float>(g.count) * 0.5f + 3.f)
            return true;
    if (riverCut(e, x, z) > 0.05f || pondCut(e, x, z) > 0.05f) return true;
    if (e.terrain.pit.present &&
        std::hypot(x - e.terrain.pit.x, z - e.terrain.pit.z) < e.terrain.pit.radius + 8.f)
        return true;
    return false;
}

void buildVegetation(Engine& e, const LevelEntry& entry, const Heightmap& ground, Transform& parent) {
    const LevelVegetation& v = entry.vegetation;
    const bool snowy = entry.terrain.snowLine >= 0.f;
    auto bark = Material::lit(Vec4(1.f));
    std::shared_ptr<render::Mesh> kinds[3] = {snowy ? snowPineMesh() : pineMesh(), birchMesh(),
                                              deadPineMesh()};
    Random layout(entry.terrain.seed * 2654435761u + 17u);  // the same place every run
    const float half = entry.terrain.size * 0.5f - 4.f;
    GameObject& forest = e.createObject("Forest", &parent);
    for (int placed = 0, tries = 0; placed < v.trees && tries < v.trees * 20; ++tries) {
        const float x = layout.range(-half, half), z = layout.range(-half, half);
        if (keptClear(entry, x, z, 0.f)) continue;
        const TreeType kind = v.kinds[static_cast<std::size_t>(layout.range(0.f, 0.999f) *
                                                               static_cast<float>(v.kinds.size()))];
        const float y = ground.sample(x, z);
        const bool aboveSnow = snowy && y > entry.terrain.snowLine + 6.f;
        GameObject& t = e.createObject(kind == TreeType::Birch ? "Birch" : "Pine", &forest.transform());
        t.transform().setPosition({x, y - 0.2f, z});
        t.transform().setEulerAngles({0.f, layout.range(0.f, 360.f), 0.f});
        t.transform().setLocalScale(Vec3(layout.range(0.8f, 1.5f) * (aboveSnow ? 0.8f : 1.f)));
        // The shipped tree models where they serve; snowy pines and dead
        // ones are our own meshes.
        const bool model = kind == TreeType::Birch ? addTreeModel(e, t, TreeKind::Birch)
                           : kind == TreeType::Pine && !snowy ? addTreeModel(e, t, TreeKind::Pine)
                                                              : false;
        if (!model) t.addComponent<MeshRenderer>(kinds[static_cast<int>(kind)], bark);
        CapsuleCollider& trunk = t.addComponent<CapsuleCollider>();
        trunk.setStatic(true);
        trunk.setRadius(0.3f);
        trunk.setHeight(4.f);
        trunk.setCenter({0.f, 2.f, 0.f});
        ++placed;
    }
    // Bushes hide a crouching hunter (and an animal) but stop nothing.
    auto bush = bushMesh();
    for (int placed = 0, tries = 0; placed < v.bushes && tries < v.bushes * 20; ++tries) {
        const float x = layout.range(-half, half), z = layout.range(-half, half);
        if (keptClear(entry, x, z, -4.f) || std::hypot(x - entry.startX, z - entry.startZ) < 5.f)
            continue;
        GameObject& b = e.createObject("Bush", &forest.transform());
        b.transform().setPosition({x, ground.sample(x, z) - 0.1f, z});
        b.transform().setEulerAngles({0.f, layout.range(0.f, 360.f), 0.f});
        b.transform().setLocalScale(Vec3(layout.range(0.7f, 1.3f)));
        if (!addPropModel(e, b, placed % 2 ? "bush_b" : "bush_a"))
            b.addComponent<MeshRenderer>(bush, bark).castShadows = false;
        ++placed;
    }
    auto rock = render::meshes::sphere(1.f, 6, 4);
    auto stone = Material::lit(rgb(entry.terrain.rock) * 1.1f);
    for (int placed = 0, tries = 0; placed < v.rocks && tries < v.rocks * 30; ++tries) {
        const float x = layout.range(-half, half), z = layout.range(-half, half);
        if (std::hypot(x - entry.startX, z - entry.startZ) < 8.f || keptClear(entry, x, z, -6.f))
            continue;
        GameObject& r = e.createObject("Rock", &forest.transform());
        const float s = layout.range(0.7f, 1.8f);
        r.transform().setPosition({x, ground.sample(x, z), z});
        r.transform().setLocalScale({1.6f * s, 0.9f * s, 1.2f * s});
        r.transform().setEulerAngles({0.f, layout.range(0.f, 360.f), 0.f});
        static const char* const kRocks[] = {"rock_a", "rock_b", "rock_c"};
        if (!addPropModel(e, r, kRocks[placed % 3])) r.addComponent<MeshRenderer>(rock, stone);
        SphereCollider& c = r.addComponent<SphereCollider>();
        c.setStatic(true);
        c.setRadius(1.f);
        ++placed;
    }
}

// --- [water] ---------------------------------------------------------------

void addReflection(Engine& e, GameObject& water) {
    Reflection& mirror = water.addComponent<Reflection>();
    const auto* renderer = e.service<render::Renderer>();
    mirror.reflectionQuality = renderer && renderer->screenHeight() >= 512
                                   ? Reflection::ReflectionQuality::Medium
                                   : Reflection::ReflectionQuality::Low;
}

void buildRiver(Engine& e, const LevelEntry& entry, const Heightmap& ground, Transform& parent) {
    const LevelRiver& r = entry.terrain.river;
    // One flat surface for the mirror: the water stands where the lowest
    // bank along the way lets it, a little below the ford's stones.
    const float half = entry.terrain.size * 0.5f;
    float level = 1e9f;
    for (float z = -half; z <= half; z += 4.f) {
        const float c = riverCentre(entry, z);
        level = std::min(level, ground.sample(c, z) + r.depth * 0.7f);
    }
    const float fordBed = ground.sample(riverCentre(entry, r.crossingZ), r.crossingZ);
    level = std::min(level, fordBed + 0.2f);
    auto m = std::make_shared<render::Mesh>();
    const float w = r.width * 0.5f + 1.5f;
    for (float z = -half; z < half; z += 4.f) {
        const float c0 = riverCentre(entry, z), c1 = riverCentre(entry, z + 4.f);
        m->addQuad({c0 - w, 0.f, z}, {c1 - w, 0.f, z + 4.f}, {c1 + w, 0.f, z + 4.f}, {c0 + w, 0.f, z});
    }
    m->recalculateBounds();
    GameObject& water = e.createObject("River", &parent);
    water.setLayer(kWaterLayer);
    water.transform().setPosition({0.f, level, 0.f});
    water.addComponent<MeshRenderer>(m, Material::water(Vec4(0.07f, 0.16f, 0.19f, 1.f))).castShadows = false;
    addReflection(e, water);
    // Stepping stones mark the ford.
    auto stone = render::meshes::box({0.9f, 0.4f, 0.8f});
    auto grey = Material::lit(Vec4(0.55f, 0.54f, 0.50f, 1.f));
    const float c = riverCentre(entry, r.crossingZ);
    for (float x = -r.width * 0.5f; x <= r.width * 0.5f; x += 1.6f) {
        GameObject& s = e.createObject("Ford", &parent);
        s.transform().setPosition({c + x, level + 0.05f, r.crossingZ + 0.4f * std::sin(x)});
        s.addComponent<MeshRenderer>(stone, grey);
    }
}

void buildLake(Engine& e, const LevelEntry& entry, const Heightmap& ground) {
    const LevelPit& p = entry.terrain.pit;
    // The floor's own height round the lake, the surface just under it.
    const float floor = ground.sample(p.x + p.radius * 0.5f, p.z);
    buildPond(e, {Vec3(p.x, floor, p.z), p.radius * 0.42f, 1.4f});
}

// --- [weather] -------------------------------------------------------------

// Falling rain or snow in a box that travels with the main camera: a fixed
// mesh of streaks or flakes, dropped and wrapped as a whole, two boxes one
// above the other so the fall never shows a seam.
class WeatherFall : public Component {
  public:
    float fallSpeed = 8.f;   // metres per game second
    float boxHeight = 14.f;  // metres
    GameObject* upper = nullptr;
    GameObject* lower = nullptr;

  protected:
    void lateUpdate() override {
        render::Camera* cam = render::Camera::main(engine());
        if (!cam || !upper || !lower) return;
        fallen_ = std::fmod(fallen_ + time().deltaTime * fallSpeed, boxHeight);
        const Vec3 c = cam->transform().position();
        const Vec3 base(c.x, c.y - boxHeight * 0.5f - fallen_, c.z);
        lower->transform().setPosition(base);
        upper->transform().setPosition(base + Vec3(0.f, boxHeight, 0.f));
    }

  private:
    float fallen_ = 0.f;
};

void buildWeather(Engine& e, const LevelEntry& entry, Transform& parent) {
    const Weather w = entry.sky.weather;
    if (w != Weather::Rain && w != Weather::Snow) return;
    const bool rain = w == Weather::Rain;
    auto m = std::make_shared<render::Mesh>();
    Random r(entry.terrain.seed + 5u);
    auto flake = rain ? render::meshes::box({0.02f, 0.5f, 0.02f}) : render::meshes::box(Vec3(0.07f));
    const int count = rain ? 700 : 500;
    for (int i = 0; i < count; ++i)
        m->append(*flake, at({r.range(-16.f, 16.f), r.range(0.f, 14.f), r.range(-16.f, 16.f)}));
    m->recalculateBounds();
    auto look = Material::unlit(rain ? Vec4(0.62f, 0.68f, 0.75f, 1.f) : Vec4(0.96f, 0.97f, 1.f, 1.f));
    GameObject& fall = e.createObject(rain ? "Rain" : "Snowfall", &parent);
    WeatherFall& wf = fall.addComponent<WeatherFall>();
    wf.fallSpeed = rain ? 14.f : 1.6f;
    for (GameObject** half : {&wf.upper, &wf.lower}) {
        GameObject& o = e.createObject("Fall", &fall.transform());
        o.addComponent<MeshRenderer>(m, look).castShadows = false;
        *half = &o;
    }
}

}  // namespace

void buildLevelPlace(Engine& e, const LevelEntry& entry, const Heightmap& ground, Transform& parent) {
    buildSky(e, entry, parent);
    GameObject& terrain = e.createObject("Terrain", &parent);
    terrain.setLayer(kit::kTerrainLayer);
    terrain.addComponent<MeshRenderer>(
        render::meshes::terrain(ground, [&entry](const Vec3& c, const Vec3& n) {
            return levelGroundColor(entry, c, n);
        }),
        Material::lit(Vec4(1.f)));
    terrain.addComponent<HeightfieldCollider>(std::make_shared<Heightmap>(ground));
    buildVegetation(e, entry, ground, parent);
    if (entry.pond.present) buildPond(e, {Vec3(entry.pond.x, 0.f, entry.pond.z), entry.pond.radius, 0.6f});
    if (entry.terrain.pit.present && entry.terrain.pit.lake) buildLake(e, entry, ground);
    if (entry.terrain.river.present) buildRiver(e, entry, ground, parent);
    buildWeather(e, entry, parent);
}

// --- [animals] -------------------------------------------------------------

Vec3 levelStart(const LevelEntry& entry, const Heightmap& ground) {
    return {entry.startX, ground.sample(entry.startX, entry.startZ), entry.startZ};
}

std::vector<AI*> buildLevelAnimals(Engine& e, const LevelEntry& entry, const Heightmap& ground) {
    std::vector<AI*> out;
    int number = 0;
    auto onGround = [&](float x, float z) { return Vec3(x, ground.sample(x, z), z); };
    for (std::size_t gi = 0; gi < entry.animals.size(); ++gi) {
        const AnimalGroup& g = entry.animals[gi];
        for (int i = 0; i < g.count; ++i) {
            // A group stands in a loose ring round its spot, facing about.
            const float a = kTau * static_cast<float>(i) / static_cast<float>(g.count) +
                            0.7f * static_cast<float>(gi);
            const float ring = g.count > 1 ? g.spread * 0.5f : 0.f;
            const float x = g.x + std::sin(a) * ring, z = g.z + std::cos(a) * ring;
            const std::string name = std::string(tuning(g.species).name) + std::to_string(number++);
            // A lone animal stands broadside to the start; a predator that
            // waits keeps its back to it, so it sees a still player only
            // once a shot has turned it.
            float yaw = g.count > 1 ? glm::degrees(a) + 90.f : 90.f;
            if (isPredator(g.species) && g.role == AnimalRole::Watch)
                yaw = glm::degrees(std::atan2(x - entry.startX, z - entry.startZ));
            AI& animal = makeAnimal(e, g.species, onGround(x, z), yaw, name);
            switch (g.role) {
                case AnimalRole::Watch:
                    animal.standWatch = true;
                    break;
                case AnimalRole::Patrol: {
                    std::vector<Vec3> points;
                    for (int k = 0; k < 4; ++k) {
                        const float b = a + kTau * static_cast<float>(k) / 4.f;
                        points.push_back(onGround(x + std::sin(b) * g.route, z + std::cos(b) * g.route));
                    }
                    animal.waypointRoute = &makeRoute(e, name + " Route", points);
                    break;
                }
                case AnimalRole::Hunt:
                    animal.huntPlayer = true;
                    break;
            }
            out.push_back(&animal);
        }
    }
    return out;
}

}  // namespace tq::content
