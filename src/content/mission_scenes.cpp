// Contents:
//   [world]     ground, trees, rocks, light, sky
//   [animals]   the roster and the targets of a level
//   [panels]    objective, pause, failure and completion panels
//   [hud]       per-level HUD canvases, minimaps, touch controls
//   [scenes]    the hunting and the survival scene
#include "content/mission_scenes.h"
#include "content/level_data.h"
#include "content/level_world.h"
#include "content/minimap.h"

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

const Vec4 kPanelColor(0.07f, 0.09f, 0.10f, 0.85f);

// --- [world] ---------------------------------------------------------------

// One empty map object per level index; the chosen one holds its place.
// Only that one is active while the scene is built, so the navigation bake
// sees its ground alone.
void buildMaps(Engine& e, const LevelEntry& entry, const Heightmap& ground,
               std::vector<Ref<GameObject>>& maps, int entries, int level) {
    GameObject& all = e.createObject("Maps");
    for (int i = 0; i < entries; ++i) {
        GameObject& m =
            e.createObject(ui::indexed("Maps", static_cast<std::size_t>(i)), &all.transform());
        if (i == level) buildLevelPlace(e, entry, ground, m.transform());
        m.setActive(i == level);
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
        // Survival's meadow is small and open: its wolf sees as far as the
        // meadow is wide, not the levels' 70 m, or it is on the player at once.
        if (isPredator(a.species)) animal.attackRange = animal.attackRangeAmt = 35.f;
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
        const std::string text = survival ? std::string(kSurvivalObjective)
                                          : objectiveText(i, levelEntry(i));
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
              int entries, int level, const LevelEntry& entry, const Heightmap& ground) {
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

    // Minimaps: a square per level, top-left; the chosen level's is live.
    for (int i = 0; i < entries; ++i) {
        constexpr float side = 150.f;  // the wind dial sits below it
        GameObject& m = widgets::panel(e, ui::indexed("MiniMaps", static_cast<std::size_t>(i)),
                                       canvas, anchor::kTopLeft, {side + 6.f, side + 6.f},
                                       {17.f, 17.f}, Vec4(0.05f, 0.06f, 0.05f, 0.85f));
        m.setActive(false);
        flow.MiniMaps.push_back(&m);
        if (i != level) continue;
        GameObject& inner = widgets::panel(e, "Map", m, anchor::kCenter, {side, side});
        Minimap& map = buildMinimap(e, inner, entry, ground,
                                    flow.Maps.size() > static_cast<std::size_t>(i)
                                        ? flow.Maps[static_cast<std::size_t>(i)].get()
                                        : nullptr,
                                    side);
        map.player = rig.player;
        map.view = rig.camera;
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

// Overview of the level, shown over the player's view until the objective
// is read: the level's camera glides from the entry's start to its end
// meanwhile. The other levels' entries are empty objects.
void buildLevelCameras(Engine& e, InGameManager& hunt, const LevelEntry& entry, int entries,
                       int level) {
    GameObject& all = e.createObject("Cameras");
    for (int i = 0; i < entries; ++i) {
        GameObject& c =
            e.createObject(ui::indexed("Cameras", static_cast<std::size_t>(i)), &all.transform());
        hunt.Cameras.push_back(&c);
        if (i != level) {
            c.setActive(false);
            continue;
        }
        GameObject& goal = e.createObject(ui::indexed("CameraPosition", static_cast<std::size_t>(i)),
                                          &all.transform());
        const auto& [ex, ey, ez] = entry.cameraEnd;
        const auto& [sx, sy, sz] = entry.cameraStart;
        goal.transform().setPosition({ex, ey, ez});
        c.transform().setPosition({sx, sy, sz});
        c.transform().lookAt(goal.transform().position());
        render::Camera& cam = c.addComponent<render::Camera>();
        cam.depth = 1.f;
        cam.farClipPlane = 400.f;
        CameraMove& travel = c.addComponent<CameraMove>();
        travel.CameraPosition = &goal;
        travel.walkSpeed = 6.f;
    }
}

// --- [scenes] --------------------------------------------------------------

template <class Controller>
Controller& buildMission(Engine& e, int entries, int level, bool survival) {
    static bool told = false;
    if (!told && !gameLevels().error.empty()) {
        e.log().error("levels: " + gameLevels().error + "; every level is the meadow");
        told = true;
    }
    // Survival runs in the gentle meadow of entry 0 as built in code.
    const LevelEntry& entry = survival ? kDefaultLevel() : levelEntry(level);
    const Heightmap ground = levelGround(entry);
    GameObject& manager = e.createObject("GameManager");
    Controller& flow = manager.addComponent<Controller>();
    buildMaps(e, entry, ground, flow.Maps, entries, level);
    if (survival) {
        buildSurvivalAnimals(e, ground);
    } else {
        e.createObject("NPC Manager").addComponent<NpcRoster>();
        buildLevelAnimals(e, entry, ground);
    }

    kit::PlayerSettings ps;
    ps.position = levelStart(entry, ground);
    ps.yaw = entry.startYaw;
    kit::PlayerRig rig = kit::buildPlayer(e, ps);
    kit::ArmedPlayer arms = kit::armPlayer(e, *rig.player, *rig.weapons);
    if (entry.sky.playerLight) {
        // A head torch: dusk and night levels are played by its light.
        GameObject& torch = e.createObject("PlayerLight", &rig.camera->transform());
        torch.transform().setLocalPosition({0.f, 0.3f, 1.5f});
        render::Light& l = torch.addComponent<render::Light>();
        l.type = render::LightType::Point;
        l.color = Vec3(1.f, 0.92f, 0.75f);
        l.intensity = 1.6f;
        l.range = 22.f;
    }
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

    buildPanels(e, flow, flow.Objectives, entries, level, survival);
    buildHud(e, flow, rig, arms, entries, level, entry, ground);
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

int huntTargetCount(int index) { return levelEntry(index).animalCount(); }

void buildHuntingScene(Engine& e) {
    const int l = LockManagerManager::Levels;
    if (l < 0 || l >= kHuntLevelEntries)
        e.log().info("hunt: level index " + std::to_string(l) + " has no entry; entry 0 is built");
    const int level = levelFor(kHuntLevelEntries);
    InGameManager& hunt = buildMission<InGameManager>(e, kHuntLevelEntries, level, false);
    buildLevelCameras(e, hunt, levelEntry(level), kHuntLevelEntries, level);
}

void buildSurvivalScene(Engine& e) {
    buildMission<SurvivalGameplay>(e, kSurvivalEntries, levelFor(kSurvivalEntries), true);
}

}  // namespace tq::content
