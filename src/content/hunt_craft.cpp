/*
 * Assembles the hunting parts of a mission scene and wires them to each other. addHuntCraft
 * creates the wind first, then the senses that read it, then the lure, blood trail, binoculars and
 * tally, and last the HUD component that gets pointers to nearly all of them. The helper functions
 * above it build the replay camera and the HUD widgets, and leave pointers to the pieces that
 * change during play in the component they serve. Many of those pieces start inactive.
 */
#include "content/hunt_craft.h"
#include "content/touch_hud.h"
#include "frontend/touch_controls.h"

#include <cmath>
#include <string>

#include "ai/hunt_senses.h"
#include "ai/lure.h"
#include "ai/shot_placement.h"
#include "ai/wind.h"
#include "camera/binoculars.h"
#include "camera/kill_camera.h"
#include "content/blood_trail.h"
#include "content/hud_art.h"
#include "content/level_data.h"
#include "content/widgets.h"
#include "frontend/craft_hud.h"
#include "frontend/hunt_tally.h"
#include "platform/engine/engine.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/arm_player.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/player_builder.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_rack.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/touch/touch_button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progress/trophy_records.h"

namespace tq::content {

namespace {

namespace anchor = ui::anchor;

// Read-outs only: fingers and clicks go through to the controls beneath.
void passThrough(GameObject& o) {
    // Reaches only the graphics that exist at the time of the call, so run it after the last child
    // has been added.
    for (ui::Graphic* g : o.getComponentsInChildren<ui::Graphic>(true)) g->raycastTarget = false;
}

// The replay component sits on the root, which stays active, while the camera and the flying round
// are children that start switched off. The component holds pointers to both, so it can show them
// without a search.
KillCamera& buildKillCamera(Engine& e) {
    GameObject& root = e.createObject("KillCamera");
    KillCamera& replay = root.addComponent<KillCamera>();
    GameObject& view = e.createObject("KillView", &root.transform());
    render::Camera& cam = view.addComponent<render::Camera>();
    cam.depth = 5.f;  // over the player's view and the level cameras
    cam.fieldOfView = 40.f;
    cam.farClipPlane = 400.f;
    view.setActive(false);
    replay.view = &cam;
    GameObject& round = e.createObject("Round", &root.transform());
    // The box is longest along z, so the round has to be turned with its z axis along the flight.
    round.addComponent<render::MeshRenderer>(render::meshes::box(Vec3(0.04f, 0.04f, 0.22f)),
                                             render::Material::unlit(Vec4(1.f, 0.85f, 0.4f, 1.f)));
    round.setActive(false);
    replay.round = &round;
    return replay;
}

void buildWindDial(Engine& e, CraftHud& hud, GameObject& canvas) {
    // Below the minimap, top left.
    GameObject& dial = widgets::panel(e, "WindDial", canvas, anchor::kTopLeft, {110.f, 110.f},
                                      {40.f, 182.f}, Vec4(0.f, 0.f, 0.f, 0.35f));
    GameObject& arrow = widgets::panel(e, "WindArrow", dial, anchor::kCenter, Vec2(84.f),
                                       Vec2(0.f), Vec4(0.85f, 0.95f, 1.f, 1.f));
    // Relies on widgets::panel having put an Image on the object. The arrow picture is white with
    // a dark rim, so the panel's pale blue colour tints the body and leaves the rim dark.
    ui::Image& picture = *arrow.getComponent<ui::Image>();
    picture.texture = hud_art::arrow();
    hud.windArrow = &picture;
    hud.windText = &widgets::label(e, "WindText", dial, "wind", 16.f, anchor::kBottom,
                                   {140.f, 22.f}, {0.f, 24.f});
    hud.windDial = &dial;
}

// Makes a fixed pool of kMarkers markers up front, all hidden. hud.meterWidth is read here, so a
// new width must be set before this call.
void buildMarkers(Engine& e, CraftHud& hud, GameObject& canvas) {
    // addHuntCraft looks this object up again by the path HUD/Awareness, so the two names must
    // change together.
    GameObject& all = widgets::cover(e, "Awareness", canvas, Vec4(0.f));
    for (int i = 0; i < CraftHud::kMarkers; ++i) {
        GameObject& m = widgets::panel(e, "Marker[" + std::to_string(i) + "]", all, anchor::kCenter,
                                       {90.f, 54.f});
        CraftHud::Marker& slot = hud.markers[static_cast<std::size_t>(i)];
        slot.pip = widgets::panel(e, "Pip", m, anchor::kTop, {18.f, 18.f}, {0.f, 0.f}, Vec4(1.f))
                       .getComponent<ui::Image>();
        // The backing is 4 wider and 4 taller than the fill, which leaves a dark border of 2 all
        // round.
        widgets::panel(e, "Meter", m, anchor::kCenter, {hud.meterWidth + 4.f, 10.f}, {0.f, 4.f},
                       Vec4(0.f, 0.f, 0.f, 0.55f));
        // The offset is half of what the meter leaves free in the 90 wide marker: a meter of 60
        // would start at 15. That lines the full bar up with its centred backing.
        GameObject& fill = widgets::panel(e, "Fill", m, anchor::kLeft, {hud.meterWidth, 6.f},
                                          {(90.f - hud.meterWidth) * 0.5f, 4.f}, Vec4(1.f));
        slot.fill = fill.getComponent<ui::Image>();
        slot.label = &widgets::label(e, "State", m, "", 15.f, anchor::kBottom, {120.f, 20.f});
        slot.root = &m;
        m.setActive(false);
    }
}

void buildBinocularView(Engine& e, CraftHud& hud, GameObject& canvas) {
    GameObject& view = widgets::cover(e, "BinocularView", canvas, Vec4(0.f));
    // The eyepieces' frame: dark bands left, right, top and bottom.
    const Vec4 dark(0.f, 0.f, 0.f, 0.88f);
    // The anchor also picks the direction: the top and bottom anchors have x = 0.5 and stretch
    // sideways, the left and right ones stretch upwards. The zero in each size passed below is the
    // side that gets stretched.
    auto band = [&](const char* name, Vec2 at, Vec2 size) {
        GameObject& b = widgets::panel(e, name, view, at, size, Vec2(0.f), dark);
        auto* rt = b.getComponent<ui::RectTransform>();
        if (at.x == 0.5f) {  // full width
            // Anchors at 0 and 1 tie the band to both edges of the view, so it fits any screen
            // shape; the zero sizeDelta adds nothing beyond them.
            rt->anchorMin.x = 0.f;
            rt->anchorMax.x = 1.f;
            rt->sizeDelta.x = 0.f;
        } else {  // full height
            rt->anchorMin.y = 0.f;
            rt->anchorMax.y = 1.f;
            rt->sizeDelta.y = 0.f;
        }
    };
    band("Left", anchor::kLeft, {220.f, 0.f});
    band("Right", anchor::kRight, {220.f, 0.f});
    band("Top", anchor::kTop, {0.f, 70.f});
    band("Bottom", anchor::kBottom, {0.f, 70.f});
    // The range finder's mark: a small open cross round the view's centre.
    const Vec4 mark(1.f, 0.35f, 0.25f, 0.9f);
    // Each stroke is 14 long and centred 16 out, so it runs from 9 to 23 and leaves the target
    // itself uncovered.
    widgets::panel(e, "MarkL", view, anchor::kCenter, {14.f, 2.f}, {-16.f, 0.f}, mark);
    widgets::panel(e, "MarkR", view, anchor::kCenter, {14.f, 2.f}, {16.f, 0.f}, mark);
    widgets::panel(e, "MarkT", view, anchor::kCenter, {2.f, 14.f}, {0.f, -16.f}, mark);
    widgets::panel(e, "MarkB", view, anchor::kCenter, {2.f, 14.f}, {0.f, 16.f}, mark);
    ui::Text& range = widgets::label(e, "BinocularRange", view, "--- m", 30.f, anchor::kBottom,
                                     {400.f, 44.f}, {0.f, -84.f});
    range.face = ui::FontFace::Bold;
    hud.binocularRange = &range;
    view.setActive(false);
    hud.binocularView = &view;
}

}  // namespace

void addHuntCraft(Engine& e, const kit::PlayerRig& rig, const kit::ArmedPlayer& arms,
                  GameObject& hud, GameObject& controls, int level, bool survival) {
    installShotPlacement();

    GameObject& craft = e.createObject("HuntCraft");
    Wind& wind = craft.addComponent<Wind>();
    // Takes the full set of wind settings first; the direction and strength assigned below then
    // replace just those two, so this line must stay ahead of them. Survival has no level of its
    // own and uses entry 0.
    wind.settings = levelWind(survival ? 0 : level);
    // The level's own wind, from the levels file.
    const LevelWind& fromFile = levelWindOf(survival ? 0 : level);
    // The file allows -360 to 360 degrees, and this brings them into 0 up to but not including
    // 360: -90 becomes 270, and both -360 and 360 become 0.
    wind.settings.directionDegrees = std::fmod(fromFile.directionDeg + 360.f, 360.f);
    wind.settings.strength = fromFile.strength;
    HuntSenses& senses = craft.addComponent<HuntSenses>();
    senses.player = rig.motor;
    senses.rack = arms.rack;
    senses.wind = &wind;
    // Survival's meadow is an arena: its animals stay within reach, and the
    // meters still show what they notice.
    senses.actOnSenses = !survival;
    Lure& lure = craft.addComponent<Lure>();
    lure.senses = &senses;
    lure.caller = rig.player;

    BloodTrail& blood = e.createObject("BloodTrail").addComponent<BloodTrail>();
    blood.senses = &senses;

    Binoculars& glass = rig.camera->addComponent<Binoculars>();
    glass.camera = rig.cameraComponent;
    glass.rack = arms.rack;
    glass.weapons = rig.weapons;
    // Without an aim zoom on the rig, the binoculars keep their own default for the normal field
    // of view.
    if (rig.aimZoom) glass.normalFov = rig.aimZoom->normalFov;
    glass.rangeMask =
        layerMask({kit::kWorldLayer, kit::kNpcLayer, kit::kPropLayer, kit::kTerrainLayer});

    HuntTally& tally = craft.addComponent<HuntTally>();
    tally.senses = &senses;
    tally.rack = arms.rack;
    tally.killCamera = &buildKillCamera(e);
    // Survival stores its stars under a key of its own, so a run there does not touch the stars of
    // the level whose index was passed in.
    tally.starsKey =
        survival ? std::string(progress::kSurvivalStarsKey) : progress::levelStarsKey(level);

    // The component has to exist before the three builders run, as they read its settings and fill
    // its pointers.
    CraftHud& view = hud.addComponent<CraftHud>();
    view.wind = &wind;
    view.senses = &senses;
    view.tally = &tally;
    view.binoculars = &glass;
    view.aimZoom = rig.aimZoom;
    view.lure = &lure;
    view.camera = rig.cameraComponent;
    buildBinocularView(e, view, hud);
    buildMarkers(e, view, hud);
    buildWindDial(e, view, hud);
    // The kill line and the replay's hint stay in view over the replay,
    // which hides the rest of the HUD.
    GameObject& over = widgets::canvas(e, "CraftCanvas", 1);
    // The replay is given the HUD's canvas to hide, so whatever must stay visible during a replay
    // belongs on the second canvas.
    tally.killCamera->overlay = hud.getComponent<ui::Canvas>();
    view.replay = tally.killCamera;
    ui::Text& hint = widgets::label(e, "ReplayHint", over, "REPLAY \u00b7 tap to skip", 22.f,
                                    anchor::kBottom, {500.f, 36.f}, {0.f, -30.f});
    hint.gameObject().setActive(false);
    view.replayHint = &hint.gameObject();
    ui::Text& line =
        widgets::label(e, "KillLine", over, "", 30.f, anchor::kTop, {900.f, 44.f}, {0.f, 96.f},
                       ui::Align::MiddleCenter, Vec4(1.f, 0.93f, 0.7f, 1.f));
    line.face = ui::FontFace::Bold;
    line.gameObject().setActive(false);
    view.killLine = &line;
    // Runs after the hint and the kill line were added to the second canvas, so they are covered
    // too. The scope's range is made later and gets its own call.
    for (GameObject* o : {view.binocularView.get(), view.windDial.get(), &over}) passThrough(*o);
    // CraftHud keeps the single markers but not their common parent, so the parent is found by its
    // path.
    if (GameObject* markers = e.findIncludingInactive("HUD/Awareness")) passThrough(*markers);
    ui::Text& scope = widgets::label(e, "ScopeRange", hud, "", 26.f, anchor::kCenter, {300.f, 36.f},
                                     {0.f, 120.f});
    scope.gameObject().setActive(false);
    view.scopeRange = &scope;
    passThrough(scope.gameObject());

    // Round buttons of the touch layout, which places, sizes and shows them.
    if (TouchControls* tc = controls.getComponent<TouchControls>()) {
        // A scene whose controls panel carries no TouchControls gets neither button. Only the
        // lure's caption is kept, for the HUD to change later.
        addTouchControl(e, *tc, "Binoculars", "BINO");
        view.lureCaption = &addTouchControl(e, *tc, "Lure", "LURE");
    }
}

}  // namespace tq::content
