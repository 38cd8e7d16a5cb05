// Contents:
//   [world]     ground, trees, rocks, light, sky
//   [animals]   the roster and the targets of a level
//   [panels]    objective, pause, failure and completion panels
//   [hud]       per-level HUD canvases, minimaps, touch controls
//   [scenes]    the hunting and the survival scene
#include "content/mission_scenes.h"
#include "content/forest.h"

#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "camera/camera_control.h"
#include "camera/camera_move.h"
#include "ai/ai.h"
#include "content/animal_agent.h"
#include "content/hunt_craft.h"
#include "content/mission_hud.h"
#include "content/pond.h"
#include "content/hud_art.h"
#include "content/shot_feedback.h"
#include "content/touch_hud.h"
#include "frontend/settings_applier.h"
#include "frontend/touch_controls.h"
#include "content/widgets.h"
#include "frontend/fire_mode_settings.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/heightmap.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/arm_player.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/npc_spawn_point.h"
#include "platform/kit/waypoint_route.h"
#include "platform/kit/player_avatar.h"
#include "platform/kit/player_builder.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/touch/touch_button.h"
#include "platform/touch/touch_pad.h"
#include "platform/touch/virtual_stick.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/naming.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progress/keys.h"
#include "progress/mission/hunt_mission.h"
#include "progress/mission/survival_mission.h"

namespace tq::content {

namespace {

using render::Material;
using render::MeshRenderer;
namespace anchor = ui::anchor;

const Vec4 kHorizon(0.74f, 0.80f, 0.84f, 1.f);
const Vec4 kPanelColor(0.07f, 0.09f, 0.10f, 0.85f);
const Vec3 kPlayerStart(0.f, 0.f, -20.f);
// In the meadow ahead and left of the start, clear of the trees and targets.
const PondShape kPond{Vec3(-5.f, 0.f, -11.f), 5.f, 0.6f};

// --- [world] ---------------------------------------------------------------

// Open meadow round the start, rising to wooded hills.
float groundHeight(float x, float z) {
    float r = std::sqrt(x * x + (z - 5.f) * (z - 5.f));
    float rise = glm::smoothstep(35.f, 75.f, r) * 9.f;
    float hills = 1.2f * std::sin(x * 0.07f) * std::cos(z * 0.06f);
    return rise + hills * glm::smoothstep(20.f, 45.f, r) - pondBasin(kPond, x, z);
}

Vec4 groundColor(const Vec3& centre, const Vec3& normal) {
    float jitter = 0.04f * std::sin(centre.x * 12.9898f + centre.z * 78.233f);
    if (normal.y < 0.85f) return Vec4(0.50f + jitter, 0.48f + jitter, 0.45f + jitter, 1.f);
    return Vec4(0.36f + jitter, 0.53f + jitter, 0.25f, 1.f);
}

void buildWorld(Engine& e, const Heightmap& ground) {
    if (auto* r = e.service<render::Renderer>()) {
        render::RenderSettings& s = r->settings();
        s.skybox =
            Material::sky(Vec4(0.30f, 0.50f, 0.78f, 1.f), kHorizon, Vec4(0.40f, 0.42f, 0.38f, 1.f));
        s.fog = true;
        s.fogColor = kHorizon;
        s.fogStart = 30.f;
        s.fogEnd = 170.f;
        s.shadows = true;
        s.shadowDistance = 50.f;
    }
    GameObject& sun = e.createObject("Directional Light");
    sun.transform().setEulerAngles({40.f, -30.f, 0.f});
    sun.addComponent<render::Light>().color = Vec3(1.f, 0.94f, 0.82f);

    GameObject& terrain = e.createObject("Terrain");
    terrain.setLayer(kit::kTerrainLayer);
    terrain.addComponent<MeshRenderer>(render::meshes::terrain(ground, groundColor),
                                       Material::lit(Vec4(1.f)));
    terrain.addComponent<HeightfieldCollider>(std::make_shared<Heightmap>(ground));

    // Pines and rocks, kept off the meadow where the targets stand.
    auto pine = pineMesh();
    auto bark = Material::lit(Vec4(1.f));
    auto rock = render::meshes::sphere(1.f, 6, 4);
    auto stone = Material::lit(Vec4(0.55f, 0.53f, 0.50f, 1.f));
    Random layout(2024);  // the same forest every run, whatever the game's seed
    for (int placed = 0, tries = 0; placed < 90 && tries < 900; ++tries) {
        float x = layout.range(-75.f, 75.f), z = layout.range(-75.f, 75.f);
        if (std::sqrt(x * x + (z - 5.f) * (z - 5.f)) < 38.f) continue;
        GameObject& t = e.createObject("Pine");
        t.transform().setPosition({x, ground.sample(x, z) - 0.2f, z});
        t.transform().setEulerAngles({0.f, layout.range(0.f, 360.f), 0.f});
        t.transform().setLocalScale(Vec3(layout.range(0.8f, 1.5f)));
        if (!addTreeModel(e, t, placed % 3 == 2 ? TreeKind::Birch : TreeKind::Pine))
            t.addComponent<MeshRenderer>(pine, bark);
        CapsuleCollider& trunk = t.addComponent<CapsuleCollider>();
        trunk.setStatic(true);
        trunk.setRadius(0.3f);
        trunk.setHeight(4.f);
        trunk.setCenter({0.f, 2.f, 0.f});
        ++placed;
    }
    buildPond(e, kPond);
    for (int i = 0; i < 12; ++i) {
        float a = static_cast<float>(i) * 0.52f + 0.3f, d = layout.range(26.f, 36.f);
        float x = std::sin(a) * d, z = 5.f + std::cos(a) * d;
        GameObject& r = e.createObject("Rock");
        r.transform().setPosition({x, ground.sample(x, z), z});
        r.transform().setLocalScale({1.6f, 0.9f, 1.2f});
        static const char* const kRocks[] = {"rock_a", "rock_b", "rock_c"};
        if (!addPropModel(e, r, kRocks[i % 3])) r.addComponent<MeshRenderer>(rock, stone);
        SphereCollider& c = r.addComponent<SphereCollider>();
        c.setStatic(true);
        c.setRadius(1.f);
    }
}

// A cairn of stones, coloured per level, marks each level's map.
void buildMaps(Engine& e, const Heightmap& ground, std::vector<Ref<GameObject>>& maps,
               int entries) {
    auto stone = render::meshes::box(Vec3(0.8f, 0.5f, 0.8f));
    GameObject& all = e.createObject("Maps");
    for (int i = 0; i < entries; ++i) {
        GameObject& m =
            e.createObject(ui::indexed("Maps", static_cast<std::size_t>(i)), &all.transform());
        float hue = static_cast<float>(i) / static_cast<float>(entries);
        auto paint = Material::lit(Vec4(0.5f + 0.4f * std::sin(hue * 6.28f),
                                        0.5f + 0.4f * std::sin(hue * 6.28f + 2.1f),
                                        0.5f + 0.4f * std::sin(hue * 6.28f + 4.2f), 1.f));
        const Vec3 base(6.f, ground.sample(6.f, -12.f), -12.f);
        for (int s = 0; s < 3; ++s) {
            GameObject& piece = e.createObject("Stone", &m.transform());
            piece.transform().setLocalPosition(
                base + Vec3(0.f, 0.25f + 0.5f * static_cast<float>(s), 0.f));
            piece.transform().setLocalScale(Vec3(1.f - 0.25f * static_cast<float>(s)));
            piece.addComponent<MeshRenderer>(stone, paint);
        }
        m.setActive(false);
        maps.push_back(&m);
    }
}

// --- [animals] -------------------------------------------------------------

// `count` points on a ring of `radius` metres round (x, z), on the ground.
std::vector<Vec3> ringAround(const Heightmap& g, float x, float z, float radius, int count,
                             float phase) {
    std::vector<Vec3> points;
    for (int i = 0; i < count; ++i) {
        const float a = phase + 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        const float px = x + std::sin(a) * radius, pz = z + std::cos(a) * radius;
        points.emplace_back(px, g.sample(px, pz), pz);
    }
    return points;
}

void buildTargets(Engine& e, const Heightmap& ground, int level) {
    e.createObject("NPC Manager").addComponent<NpcRoster>();
    const int n = huntTargetCount(level);
    if (level == 0) {
        // No level chosen: deer standing watch in a line straight ahead.
        for (int i = 0; i < n; ++i) {
            float z = kPlayerStart.z + 10.f + 5.f * static_cast<float>(i);
            AI& deer = makeAnimal(e, Species::Deer, {0.f, ground.sample(0.f, z), z}, 90.f,
                                  "Deer" + std::to_string(i));
            deer.standWatch = true;
        }
        return;
    }
    // A chosen level: one hostile animal on patrol, deer that watch or walk
    // their routes round the meadow.
    Random spots(static_cast<std::uint64_t>(level) * 7919u);
    for (int i = 0; i < n; ++i) {
        float a = glm::radians(spots.range(-55.f, 55.f)), d = spots.range(16.f, 32.f);
        float x = std::sin(a) * d, z = kPlayerStart.z + std::cos(a) * d;
        const Species species = i > 0 ? Species::Deer : level % 2 ? Species::Wolf : Species::Boar;
        const std::string name = std::string(tuning(species).name) + std::to_string(i);
        AI& animal = makeAnimal(e, species, {x, ground.sample(x, z), z}, spots.range(0.f, 360.f), name);
        if (i == 0 || i % 2 == 1) {
            const float radius = i == 0 ? 9.f : 5.f;
            animal.waypointRoute =
                &makeRoute(e, name + " Route", ringAround(ground, x, z, radius, 4, spots.range(0.f, 6.f)));
        } else {
            animal.standWatch = true;
        }
    }
}

// The survival meadow: the first animals graze and patrol ahead and to the
// right of the start, beyond the pond; the late arrivals run in from the
// woods' edge and take a post among them. Every place lies within a
// pistol's reach of the start, and a charge at the player comes from ahead.
struct SurvivalAnimal {
    Species species;
    float x, z, yaw;
    float routeRadius;  // 0: stands watch where it is
};
const SurvivalAnimal kSurvivalFirst[kSurvivalFirstAnimals] = {
    {Species::Deer, 1.f, 5.f, 70.f, 0.f},
    {Species::Deer, 6.f, 7.5f, 200.f, 3.f},
    {Species::Deer, 10.f, 3.f, 290.f, 0.f},
    {Species::Wolf, 9.f, 15.f, 90.f, 6.f},
};

struct SurvivalArrival {
    Species species;
    float x, z;          // the spawn point, at the woods' edge
    float postX, postZ;  // where it runs to and stands watch
    double at;           // game seconds after the mission starts
};
const SurvivalArrival kSurvivalArrivals[] = {
    {Species::Deer, -24.f, 28.f, 2.5f, 10.f, 12.0},
    {Species::Deer, 26.f, 30.f, 10.f, 8.f, 30.0},
    {Species::Boar, 6.f, 38.f, 5.5f, 11.5f, 50.0},
};

// Asks the survival scene's spawn points for their animals in turn: each at
// its time, or at once when a single animal is left, so the meadow never
// empties while more are to come. Once the roster is empty the mission is
// won and no more are called in.
class SurvivalArrivals : public Component {
  public:
    struct Call {
        Ref<NpcSpawnPoint> point;
        double at = 0.0;  // game seconds after the scene starts
    };
    std::vector<Call> calls;  // in order of time
    Ref<NpcRoster> roster;
    std::size_t called = 0;   // calls made so far

  protected:
    void update() override {
        // Nothing comes in while time stands still (paused, failed, won).
        if (time().deltaTime <= 0.f) return;
        elapsed_ += time().deltaTime;
        NpcRoster* r = roster;
        if (!r || called >= calls.size()) return;
        // The one called last counts once it has entered the roster.
        if (NpcAgent* last = lastCalled_) {
            if (!r->contains(*last)) return;
            lastCalled_ = nullptr;
        }
        const std::size_t left = r->count();
        if (left == 0) return;
        if (elapsed_ < calls[called].at && left > 1) return;
        const Call& call = calls[called++];
        NpcSpawnPoint* point = call.point;
        if (!point) return;
        if (NpcAgent* npc = point->SpawnNpc()) {
            lastCalled_ = npc;
            log().info("survival: " + npc->gameObject().name() + " has come in at " +
                       point->gameObject().name());
        }
    }

  private:
    double elapsed_ = 0.0;
    Ref<NpcAgent> lastCalled_;
};

void buildSurvivalAnimals(Engine& e, const Heightmap& ground) {
    NpcRoster& roster = e.createObject("NPC Manager").addComponent<NpcRoster>();
    auto onGround = [&](float x, float z) { return Vec3(x, ground.sample(x, z), z); };
    for (int i = 0; i < kSurvivalFirstAnimals; ++i) {
        const SurvivalAnimal& a = kSurvivalFirst[i];
        const std::string name = std::string(tuning(a.species).name) + std::to_string(i);
        AI& animal = makeAnimal(e, a.species, onGround(a.x, a.z), a.yaw, name);
        if (a.routeRadius > 0.f)
            animal.waypointRoute = &makeRoute(e, name + " Route",
                                              ringAround(ground, a.x, a.z, a.routeRadius, 4, a.yaw));
        else
            animal.standWatch = true;
    }

    GameObject& schedule = e.createObject("Arrivals");
    SurvivalArrivals& arrivals = schedule.addComponent<SurvivalArrivals>();
    arrivals.roster = &roster;
    int index = 0;
    for (const SurvivalArrival& a : kSurvivalArrivals) {
        const std::string name = ui::indexed("SpawnPoint", static_cast<std::size_t>(index));
        const Vec3 from = onGround(a.x, a.z), post = onGround(a.postX, a.postZ);
        GameObject& o = e.createObject(name, &schedule.transform());
        o.transform().setPosition(from);
        o.transform().lookAt(post);
        NpcSpawnPoint& point = o.addComponent<NpcSpawnPoint>();
        // The route is the post twice: the spawn point sends its animal to
        // the waypoint at index firstWaypoint, the animal's spawn sequence
        // counts waypoints from 1; both come to the post, where the run ends
        // in watch.
        point.waypointRoute = &makeRoute(e, name + " Route", {post, post});
        point.firstWaypoint = 1;
        point.spawnAtStart = 0;
        point.maxLiving = 1;
        const Species species = a.species;
        const std::string animalName =
            std::string(tuning(species).name) + std::to_string(kSurvivalFirstAnimals + index);
        point.npcFactory = [species, animalName](Engine& engine, const Vec3& at,
                                                 const Quat& rotation) -> NpcAgent* {
            return &makeAnimal(engine, species, at, math::eulerAngles(rotation).y, animalName);
        };
        arrivals.calls.push_back({&point, a.at});
        ++index;
    }
}

// --- [panels] --------------------------------------------------------------

GameObject& modal(Engine& e, const char* name, GameObject& canvas, const char* title, bool shown) {
    GameObject& p = widgets::cover(e, name, canvas, Vec4(0.f, 0.f, 0.f, 0.45f));
    GameObject& box =
        widgets::panel(e, "Box", p, anchor::kCenter, {520.f, 360.f}, {0.f, 0.f}, kPanelColor);
    ui::Text& t =
        widgets::label(e, "Title", box, title, 40.f, anchor::kTop, {500.f, 80.f}, {0.f, 20.f});
    t.face = ui::FontFace::Bold;
    p.setActive(shown);
    return p;
}

// Buttons stacked from the top of the button area down, in the order given.
void panelButtons(Engine& e, GameObject& panel, MissionFlow& flow,
                  std::initializer_list<std::pair<const char*, const char*>> buttons) {
    GameObject& box = panel.transform().find("Box")->gameObject();
    float y = -30.f - 70.f * static_cast<float>(buttons.size() - 1);
    for (auto [op, caption] : buttons) {
        widgets::button(e, op, box, flow, op, caption, anchor::kBottom, {300.f, 56.f}, {0.f, y});
        y += 70.f;
    }
}

void buildPanels(Engine& e, MissionFlow& flow, std::vector<Ref<GameObject>>& objectives,
                 int entries, int level, bool survival) {
    GameObject& canvas = widgets::canvas(e, "Panels", 10);
    GameObject& objective = modal(e, "ObjectivePanel", canvas, "Objective", true);
    GameObject& objBox = objective.transform().find("Box")->gameObject();
    for (int i = 0; i < entries; ++i) {
        const int n = survival ? kSurvivalFirstAnimals : huntTargetCount(i);
        std::string text = survival ? "Survive: hunt every animal that comes, the first " +
                                          std::to_string(n) + " and those that follow."
                                    : "Level " + std::to_string(i) + ": hunt " + std::to_string(n) +
                                          " deer in the meadow.";
        ui::Text& t =
            widgets::label(e, ui::indexed("Objectives", static_cast<std::size_t>(i)), objBox, text,
                           24.f, anchor::kCenter, {460.f, 120.f}, {0.f, -20.f});
        t.gameObject().setActive(false);
        objectives.push_back(&t.gameObject());
    }
    (void)level;
    panelButtons(e, objective, flow, {{"GotIT", "GOT IT"}});
    flow.ObjectivePanel = &objective;

    GameObject& pause = modal(e, "PausePanel", canvas, "Paused", false);
    panelButtons(e, pause, flow,
                 {{"Resume_Game", "RESUME"}, {"RestartGame", "RESTART"}, {"Home", "HOME"}});
    flow.PausePanel = &pause;

    GameObject& failed = modal(e, "FailedPanel", canvas, "You were killed", false);
    panelButtons(e, failed, flow, {{"RestartGame", "TRY AGAIN"}, {"Home", "HOME"}});
    flow.FailedPanel = &failed;

    GameObject& done = modal(e, "CompletedPanel", canvas, "Hunt complete", false);
    GameObject& doneBox = done.transform().find("Box")->gameObject();
    // Taller than the others: the hunt's tally sits between the reward and the buttons.
    doneBox.getComponent<ui::RectTransform>()->sizeDelta = {620.f, 520.f};
    widgets::label(e, "Reward", doneBox, "+500 coins", 26.f, anchor::kTop, {500.f, 40.f},
                   {0.f, 92.f}, ui::Align::MiddleCenter, Vec4(0.95f, 0.80f, 0.35f, 1.f));
    widgets::label(e, "HuntTally", doneBox, "", 22.f, anchor::kTop, {580.f, 110.f}, {0.f, 140.f});
    panelButtons(e, done, flow,
                 {{"nextClick", "NEXT"}, {"RestartGame", "REPLAY"}, {"Home", "HOME"}});
    flow.CompletedPanel = &done;
}

// --- [hud] -----------------------------------------------------------------

void buildHud(Engine& e, MissionFlow& flow, const kit::PlayerRig& rig, const kit::ArmedPlayer& arms,
              int entries, int level) {
    GameObject& canvas = widgets::canvas(e, "HUD", 0);
    MissionHud& hud = canvas.addComponent<MissionHud>();
    hud.vitals = arms.vitals;
    hud.rack = arms.rack;
    hud.aimZoom = rig.aimZoom;
    hud.flow = &flow;

    // One HUD canvas per level index; the current one carries the readouts.
    for (int i = 0; i < entries; ++i) {
        GameObject& c = widgets::cover(e, ui::indexed("Canvasplayer", static_cast<std::size_t>(i)),
                                       canvas, Vec4(0.f));
        flow.Canvasplayer.push_back(&c);
        c.setActive(i == level);
        if (i != level) continue;
        GameObject& flash = widgets::cover(e, "HitFlash", c, Vec4(0.8f, 0.05f, 0.02f, 0.28f));
        flash.setActive(false);
        hud.hitFlash = &flash;
        ui::Text* tally = nullptr;
        if (flow.CompletedPanel)
            if (Transform* t = flow.CompletedPanel->transform().find("Box"))
                if (Transform* l = t->find("HuntTally")) tally = l->gameObject().getComponent<ui::Text>();
        buildShotFeedback(e, c, flow, hud.rack.get(), hud.vitals.get(), tally);
        // The scope: a round lens as tall as the screen, black beyond it.
        GameObject& scope = widgets::cover(e, "Scope", c, Vec4(0.f));
        scope.getComponent<ui::Image>()->raycastTarget = false;
        GameObject& lens = widgets::panel(e, "Lens", scope, anchor::kCenter, {720.f, 720.f});
        ui::Image& glass = lens.addComponent<ui::Image>();
        glass.texture = hud_art::scope();
        glass.raycastTarget = false;
        for (const char* side : {"LeftMask", "RightMask"}) {
            GameObject& m = widgets::panel(e, side, scope, anchor::kCenter, {0.f, 0.f}, {0.f, 0.f},
                                           Vec4(0.02f, 0.02f, 0.02f, 1.f));
            m.getComponent<ui::Image>()->raycastTarget = false;
        }
        hud.zoomText = &widgets::label(e, "ZoomStep", scope, "", 22.f, anchor::kBottom,
                                       {640.f, 34.f}, {0.f, -60.f}, ui::Align::MiddleCenter,
                                       Vec4(0.9f, 0.92f, 0.85f, 1.f));
        scope.setActive(false);
        hud.scope = &scope;
        GameObject& cross = widgets::panel(e, "Crosshair", c, anchor::kCenter, {28.f, 28.f});
        widgets::panel(e, "H", cross, anchor::kCenter, {28.f, 2.f}, {0.f, 0.f},
                       Vec4(1, 1, 1, 0.85f));
        widgets::panel(e, "V", cross, anchor::kCenter, {2.f, 28.f}, {0.f, 0.f},
                       Vec4(1, 1, 1, 0.85f));
        hud.crosshair = &cross;
        // Readouts either side of the animals-left count, clear of both thumbs.
        hud.hpText = &widgets::label(e, "HitPoints", c, "HP 100", 28.f, anchor::kTop,
                                     {170.f, 44.f}, {-200.f, 30.f}, ui::Align::MiddleRight);
        hud.hpText->face = ui::FontFace::Bold;
        hud.ammoText = &widgets::label(e, "Ammo", c, "", 28.f, anchor::kTop, {170.f, 44.f},
                                       {200.f, 30.f}, ui::Align::MiddleLeft);
        hud.weaponText = &widgets::label(e, "WeaponName", c, "", 18.f, anchor::kTop,
                                         {200.f, 28.f}, {200.f, 70.f}, ui::Align::MiddleLeft);
        ui::Text& prompt = widgets::label(e, "UsePrompt", c, "F: call the animal", 24.f,
                                          anchor::kCenter, {400.f, 40.f}, {0.f, 60.f});
        prompt.gameObject().setActive(false);
        hud.usePrompt = &prompt.gameObject();
    }

    // Animals left, always in view.
    widgets::label(e, "TargetCaption", canvas, "animals left", 18.f, anchor::kTop, {200.f, 26.f},
                   {0.f, 14.f});
    flow.Target =
        &widgets::label(e, "Target", canvas, "0", 36.f, anchor::kTop, {200.f, 44.f}, {0.f, 38.f});
    flow.Target->face = ui::FontFace::Bold;

    // Minimaps: a small square per level, top-left.
    for (int i = 0; i < entries; ++i) {
        GameObject& m = widgets::panel(e, ui::indexed("MiniMaps", static_cast<std::size_t>(i)),
                                       canvas, anchor::kTopLeft, {150.f, 150.f}, {20.f, 20.f},
                                       Vec4(0.20f, 0.32f, 0.18f, 0.8f));
        widgets::label(e, "Caption", m, "map " + std::to_string(i), 16.f, anchor::kBottom,
                       {150.f, 24.f});
        widgets::panel(e, "You", m, anchor::kCenter, {8.f, 8.f}, {0.f, 40.f},
                       Vec4(1.f, 0.9f, 0.2f, 1.f));
        m.setActive(false);
        flow.MiniMaps.push_back(&m);
    }

    // On-screen controls, shown once the objective is acknowledged.
    GameObject& controls = widgets::cover(e, "ControlPanel", canvas, Vec4(0.f));
    controls.setActive(false);
    flow.ControlPanel = &controls;
    // The touch controls come and go; the pause button, made after them so it
    // sits over the look pad, stays whatever the device.
    TouchControls& touchControls = buildTouchControls(e, controls, rig.aimZoom);
    ui::Button& pause = widgets::button(e, "PauseButton", controls, flow, "Game_Paused", "II",
                                        anchor::kTopRight, {96.f, 96.f}, {-20.f, 62.f});
    touchControls.pauseButton = &pause.gameObject();
    // The auto-fire toggle: one button shows while off, the other while on.
    GameObject& fm = e.createObject("FireModeSettings");
    FireModeSettings& fire = fm.addComponent<FireModeSettings>();
    ui::Button& on = widgets::button(e, "AutoFireOn", controls, fire, "SetOn", "AUTO: OFF",
                                     anchor::kTopRight, {150.f, 48.f}, {-132.f, 70.f});
    ui::Button& off =
        widgets::button(e, "AutoFireOff", controls, fire, "SetOff", "AUTO: ON", anchor::kTopRight,
                        {150.f, 48.f}, {-132.f, 70.f}, Vec4(0.45f, 0.78f, 0.35f, 1.f));
    fire.AutoFireOn = &on.gameObject();
    fire.AutoFireOff = &off.gameObject();
    touchControls.topButtons = {&on.gameObject(), &off.gameObject()};
}

// Overview of the meadow, shown over the player's view until the objective
// is read: each level's camera glides down towards the start meanwhile.
void buildLevelCameras(Engine& e, InGameManager& hunt, int entries, int level) {
    GameObject& all = e.createObject("Cameras");
    for (int i = 0; i < entries; ++i) {
        const float a = glm::radians(static_cast<float>(i) * 22.5f);
        GameObject& goal = e.createObject(ui::indexed("CameraPosition", static_cast<std::size_t>(i)),
                                          &all.transform());
        goal.transform().setPosition({std::sin(a) * 6.f, 6.f, kPlayerStart.z + 2.f});
        GameObject& c =
            e.createObject(ui::indexed("Cameras", static_cast<std::size_t>(i)), &all.transform());
        c.transform().setPosition({std::sin(a) * 20.f, 13.f, kPlayerStart.z - 26.f});
        c.transform().lookAt(goal.transform().position());
        render::Camera& cam = c.addComponent<render::Camera>();
        cam.depth = 1.f;
        cam.farClipPlane = 400.f;
        CameraMove& travel = c.addComponent<CameraMove>();
        travel.CameraPosition = &goal;
        travel.walkSpeed = 6.f;
        c.setActive(i == level);
        hunt.Cameras.push_back(&c);
    }
}

// --- [scenes] --------------------------------------------------------------

Heightmap meadow() {
    return Heightmap::fromFunction(81, 81, 2.f, Vec3(-80.f, 0.f, -80.f), groundHeight);
}

template <class Controller>
Controller& buildMission(Engine& e, int entries, int level, bool survival) {
    const Heightmap ground = meadow();
    buildWorld(e, ground);
    if (survival) {
        buildSurvivalAnimals(e, ground);
    } else {
        buildTargets(e, ground, level);
    }

    kit::PlayerSettings ps;
    ps.position = {kPlayerStart.x, ground.sample(kPlayerStart.x, kPlayerStart.z), kPlayerStart.z};
    kit::PlayerRig rig = kit::buildPlayer(e, ps);
    kit::ArmedPlayer arms = kit::armPlayer(e, *rig.player, *rig.weapons);
    // The shop's weapons are carried once bought.
    const progress::IntKey* bought[] = {&progress::kLockMp5, &progress::kLockShotgun,
                                        &progress::kLockAk47, &progress::kLockM4,
                                        &progress::kLockSniper};
    for (std::size_t i = 0; i < std::size(bought); ++i)
        if (i + 2 < arms.rack->weapons.size())
            if (WeaponState* w = arms.rack->weapons[i + 2]) w->boughtKey = std::string(bought[i]->name);
    // The player camera is wired with the body and weapon now, so anything
    // enabled before the camera's own creation finds them through it.
    CameraControl& view = rig.camera->addComponent<CameraControl>();
    view.playerObj = rig.player;
    view.weaponObj = rig.weapons;
    view.avatarComponent = rig.avatar;
    // Third person orbits a point about head high, the view shifted left so
    // the crosshair clears the body; only the world pulls the view in.
    view.offset = Vec2(0.45f, 1.5f);
    view.clipMask = layerMask({kit::kWorldLayer, kit::kPropLayer, kit::kTerrainLayer});

    GameObject& manager = e.createObject("GameManager");
    Controller& flow = manager.addComponent<Controller>();
    buildMaps(e, ground, flow.Maps, entries);
    buildPanels(e, flow, flow.Objectives, entries, level, survival);
    buildHud(e, flow, rig, arms, entries, level);
    SettingsApplier& settings = manager.addComponent<SettingsApplier>();
    settings.aimZoom = rig.aimZoom;
    settings.look = rig.look;
    if (GameObject* hud = e.find("HUD"))
        if (GameObject* controls = e.findIncludingInactive("HUD/ControlPanel"))
            addHuntCraft(e, rig, arms, *hud, *controls, level, survival);
    return flow;
}

// The index the scene is built for; entries beyond the arrays show nothing.
int levelFor(int entries) {
    const int l = LockManagerManager::Levels;
    return l >= 0 && l < entries ? l : 0;
}

}  // namespace

int huntTargetCount(int index) { return index == 0 ? 3 : 2 + index % 4; }

void buildHuntingScene(Engine& e) {
    const int level = levelFor(kHuntLevelEntries);
    InGameManager& hunt = buildMission<InGameManager>(e, kHuntLevelEntries, level, false);
    buildLevelCameras(e, hunt, kHuntLevelEntries, level);
}

void buildSurvivalScene(Engine& e) {
    buildMission<SurvivalGameplay>(e, kSurvivalEntries, levelFor(kSurvivalEntries), true);
}

}  // namespace tq::content
