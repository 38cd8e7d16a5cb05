// Contents: [ground] height and colour; [sky] light by the time of day;
// [trees] the vegetation's models and scatter; [water] pond, lake, river;
// [weather] rain and snow round the view; [animals] the groups of an entry.
#include "content/level_world.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "ai/ai.h"
#include "ai/bush_cover.h"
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

// The ground kept open round an animal group: its ring and its patrol.
float groupClear(const AnimalGroup& g) {
    return g.route + g.spread * static_cast<float>(g.count) * 0.5f + 3.f;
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

// What the sun and the sky's ambient give a level ground, summed.
Vec3 groundLight(const Light3& l) { return l.ambientSky + l.sun * l.sunIntensity; }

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

// True where nothing grows: the clearings, the start, the water, the pit's
// floor, the ground round every animal group.
bool keptClear(const LevelEntry& e, float x, float z, float margin) {
    for (const Clearing& c : e.vegetation.clearings)
        if (std::hypot(x - c.x, z - c.z) < c.radius + margin) return true;
    if (std::hypot(x - e.startX, z - e.startZ) < 9.f + margin) return true;
    for (const AnimalGroup& g : e.animals)
        if (std::hypot(x - g.x, z - g.z) < groupClear(g) + margin) return true;
    if (riverCut(e, x, z) > 0.05f || pondCut(e, x, z) > 0.05f) return true;
    if (e.terrain.pit.present &&
        std::hypot(x - e.terrain.pit.x, z - e.terrain.pit.z) < e.terrain.pit.radius + 8.f)
        return true;
    return false;
}

// The lowest ground under a footprint of `radius` round (x, z): a trunk or a
// bush set there meets the ground on its downhill side too.
float footHeight(const Heightmap& g, float x, float z, float radius) {
    float y = g.sample(x, z);
    for (int k = 0; k < 4; ++k) {
        const float a = kTau * static_cast<float>(k) / 4.f;
        y = std::min(y, g.sample(x + std::cos(a) * radius, z + std::sin(a) * radius));
    }
    return y;
}

TreeKind treeModel(TreeType t, bool snowy) {
    switch (t) {
        case TreeType::Birch: return TreeKind::Birch;
        case TreeType::DeadPine: return TreeKind::DeadPine;
        case TreeType::Pine: break;
    }
    return snowy ? TreeKind::SnowPine : TreeKind::Pine;
}

const char* treeName(TreeType t) {
    return t == TreeType::Birch ? "Birch" : t == TreeType::DeadPine ? "DeadPine" : "Pine";
}

void buildVegetation(Engine& e, const LevelEntry& entry, const Heightmap& ground, Transform& parent) {
    const LevelVegetation& v = entry.vegetation;
    const bool snowy = entry.terrain.snowLine >= 0.f;
    Random layout(entry.terrain.seed * 2654435761u + 17u);  // the same place every run
    const float half = entry.terrain.size * 0.5f - 4.f;
    GameObject& forest = e.createObject("Forest", &parent);
    std::vector<Vec2> trees;
    for (int placed = 0, tries = 0; placed < v.trees && tries < v.trees * 20; ++tries) {
        const float x = layout.range(-half, half), z = layout.range(-half, half);
        if (keptClear(entry, x, z, 0.f)) continue;
        const TreeType kind = v.kinds[static_cast<std::size_t>(layout.range(0.f, 0.999f) *
                                                               static_cast<float>(v.kinds.size()))];
        const float y = ground.sample(x, z);
        const bool aboveSnow = snowy && y > entry.terrain.snowLine + 6.f;
        const float yaw = layout.range(0.f, 360.f);
        const float scale = layout.range(0.8f, 1.5f) * (aboveSnow ? 0.8f : 1.f);
        GameObject& t = e.createObject(treeName(kind), &forest.transform());
        t.transform().setPosition({x, footHeight(ground, x, z, 0.35f * scale) - 0.15f, z});
        t.transform().setEulerAngles({0.f, yaw, 0.f});
        t.transform().setLocalScale(Vec3(scale));
        addTreeModel(e, t, treeModel(kind, snowy));
        CapsuleCollider& trunk = t.addComponent<CapsuleCollider>();
        trunk.setStatic(true);
        trunk.setRadius(0.3f);
        trunk.setHeight(4.f);
        trunk.setCenter({0.f, 2.f, 0.f});
        trees.emplace_back(x, z);
        ++placed;
    }
    // Boulders: out of the clearings' middles and off the start. They stop
    // bodies and shots, so they follow the trees in the layout's stream and
    // the bushes draw from their own: how the bushes are laid out never
    // moves one. (A rock's model sits a third of its height in the ground.)
    Random& stones = layout;
    static const char* const kRocks[] = {"rock_a", "rock_b", "rock_c"};
    for (int placed = 0, tries = 0; placed < v.rocks && tries < v.rocks * 30; ++tries) {
        const float x = stones.range(-half, half), z = stones.range(-half, half);
        if (std::hypot(x - entry.startX, z - entry.startZ) < 8.f || keptClear(entry, x, z, -6.f))
            continue;
        GameObject& r = e.createObject("Rock", &forest.transform());
        const float s = stones.range(0.7f, 1.8f);
        r.transform().setPosition({x, ground.sample(x, z), z});
        r.transform().setLocalScale({1.6f * s, 0.9f * s, 1.2f * s});
        r.transform().setEulerAngles({0.f, stones.range(0.f, 360.f), 0.f});
        addPropModel(e, r, kRocks[placed % 3]);
        SphereCollider& c = r.addComponent<SphereCollider>();
        c.setStatic(true);
        c.setRadius(1.f);
        ++placed;
    }
    // Bushes hide a crouching hunter (and an animal) but stop nothing. Most
    // are undergrowth at the foot of the trees; the rest line the rims of
    // the clearings and of the ground the animals keep, the cover a hunter
    // stalks along. A level without trees or open ground scatters them.
    Random shrubs(entry.terrain.seed * 2246822519u + 3u);
    BushCover& cover = forest.addComponent<BushCover>();  // what the animals' senses see through
    std::vector<Vec3> rims;  // x, z, radius
    for (const Clearing& c : v.clearings) rims.emplace_back(c.x, c.z, c.radius);
    for (const AnimalGroup& g : entry.animals) rims.emplace_back(g.x, g.z, groupClear(g));
    for (int placed = 0, tries = 0; placed < v.bushes && tries < v.bushes * 20; ++tries) {
        float x = 0.f, z = 0.f;
        const float pick = shrubs.range(0.f, 1.f);
        if (!trees.empty() && (pick < 0.6f || rims.empty())) {
            const Vec2 t = trees[std::min(trees.size() - 1,
                                          static_cast<std::size_t>(shrubs.range(0.f, 1.f) *
                                                                   static_cast<float>(trees.size())))];
            const float a = shrubs.range(0.f, kTau), d = shrubs.range(1.4f, 3.4f);
            x = t.x + std::cos(a) * d;
            z = t.y + std::sin(a) * d;
        } else if (!rims.empty()) {
            const Vec3 c = rims[std::min(rims.size() - 1, static_cast<std::size_t>(
                                                              shrubs.range(0.f, 1.f) *
                                                              static_cast<float>(rims.size())))];
            const float a = shrubs.range(0.f, kTau), d = c.z + shrubs.range(-1.f, 4.f);
            x = c.x + std::cos(a) * d;
            z = c.y + std::sin(a) * d;
        } else {
            x = shrubs.range(-half, half);
            z = shrubs.range(-half, half);
        }
        if (std::abs(x) > half || std::abs(z) > half || keptClear(entry, x, z, -4.f) ||
            std::hypot(x - entry.startX, z - entry.startZ) < 5.f)
            continue;
        GameObject& b = e.createObject("Bush", &forest.transform());
        const float s = shrubs.range(0.7f, 1.3f);
        b.transform().setPosition({x, footHeight(ground, x, z, 0.6f * s) - 0.1f, z});
        b.transform().setEulerAngles({0.f, shrubs.range(0.f, 360.f), 0.f});
        b.transform().setLocalScale(Vec3(s));
        addPropModel(e, b, placed % 2 ? "bush_b" : "bush_a");
        // The models' foliage: about 0.8 m round, a metre tall.
        cover.addBush(b.transform().position(), 0.8f * s, 1.05f * s);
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

Mat4 at(const Vec3& p) { return glm::translate(Mat4(1.f), p); }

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

Vec3 levelLightTint(const LevelEntry& entry) {
    const Vec3 noon = groundLight(lightAt(12.f));
    return glm::clamp(groundLight(lightAt(entry.sky.timeOfDay)) / noon, Vec3(0.f), Vec3(1.f));
}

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
