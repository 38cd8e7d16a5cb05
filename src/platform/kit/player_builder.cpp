/*
 * Assembles two separate object trees: the body, with the lean pivot and the figure as its
 * children, and the look pivot, which carries the camera and, below it, the weapon holder.
 * Components are linked as soon as both ends exist, so the links from the body to the view come
 * last. Sizes all derive from one corrected height, which keeps capsule, figure, stances and eye
 * in agreement.
 */
#include "platform/kit/player_builder.h"

#include <algorithm>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/origin_shifter.h"
#include "platform/kit/player_avatar.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/view_animator.h"
#include "platform/kit/weapon_sway.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace tq::kit {

namespace {
// Where the weapon holder sits in front of the eye: right, down, forward.
const Vec3 kWeaponRest{0.18f, -0.2f, 0.35f};

// The camera's own clip: one short settle after the level opens; the player
// camera clears its animated angles once it has played.
std::shared_ptr<const AnimatorController> cameraAnimation() {
    // Built on the first call and shared by every camera built afterwards.
    static const auto controller = [] {
        auto c = std::make_shared<AnimatorController>("Camera");
        c->state("CameraSettle", 0.25f, false);
        return c;
    }();
    return controller;
}
}  // namespace

PlayerRig buildPlayer(Engine& engine, const PlayerSettings& s) {
    // Wire every field before any onCreate runs, whether or not the caller
    // opened a batch.
    Engine::Batch batch(engine);
    PlayerRig rig;
    // Keeps the capsule taller than its two round ends: with a radius of 0.35, a requested height
    // of 0.5 becomes 0.8.
    float height = std::max(s.height, 2.f * s.radius + 0.1f);

    // --- the body; its input first, so every reader sees this frame's
    GameObject& player = engine.createObject("Player");
    player.setTag("Player");
    player.setLayer(s.layer);
    player.transform().setPositionAndRotation(s.position, math::angleAxis(s.yaw, math::kUp));
    rig.player = &player;
    rig.input = &player.addComponent<InputMapper>();
    rig.body = &player.addComponent<CapsuleCollider>();
    rig.body->setRadius(s.radius);
    rig.body->setHeight(height);
    // Half the height up, so the object's own position is at the feet; the motor and the avatar
    // count on that.
    rig.body->setCenter(Vec3(0.f, height * 0.5f, 0.f));
    // Not wired by hand: the motor looks it up on this object in its onCreate.
    player.addComponent<CharacterMover>();

    GameObject& lean = engine.createObject("LeanPivot", &player.transform());
    lean.setLayer(s.layer);
    // Only a starting place; the motor moves the pivot to the eye height whenever it updates the
    // lean.
    lean.transform().setLocalPosition(Vec3(0.f, height * 0.9f, 0.f));
    auto& head = lean.addComponent<SphereCollider>();
    // Never wider than the body: a body radius of 0.1 gives a head of 0.1 instead of 0.18.
    head.setRadius(std::min(0.18f, s.radius));

    GameObject& figure = engine.createObject("Avatar", &player.transform());
    figure.setLayer(s.layer);
    figure.transform().setLocalPosition(Vec3(0.f, height * 0.5f, 0.f));
    // Modelled at full standing height, because the avatar scales it by current height over
    // standing height.
    figure.addComponent<render::MeshRenderer>(render::meshes::capsule(s.radius, height),
                                              render::Material::lit(Vec4(0.35f, 0.42f, 0.3f, 1.f)));

    rig.motor = &player.addComponent<PlayerMotor>();
    rig.motor->bodyCollider = rig.body;
    rig.motor->inputMapper = rig.input;
    rig.motor->leanPivot = &lean;
    // Must be set before the motor's onCreate, which turns off collision between the head and the
    // body capsule.
    rig.motor->leanCollider = &head;
    rig.motor->standingHeight = height;
    rig.motor->crouchingHeight = std::max(height * 2.f / 3.f, 2.f * s.radius);
    // No stance may be lower than the capsule's two round ends. At 1.8 m and radius 0.35,
    // crouching is 1.2 m, while prone would be 0.684 m and is raised to 0.7 m.
    rig.motor->proneHeight = std::max(height * 0.38f, 2.f * s.radius);
    rig.motor->deadHeight = rig.motor->proneHeight;
    // The motor's onCreate works out the same value, but it has not run yet and the look pivot
    // below is placed by it.
    rig.motor->midPos = height * rig.motor->eyeFraction;
    rig.aimZoom = &player.addComponent<AimZoom>();
    rig.originShifter = &player.addComponent<OriginShifter>();
    rig.avatar = &player.addComponent<PlayerAvatar>();
    rig.avatar->avatarObj = &figure;
    rig.avatar->motor = rig.motor;

    // --- the view: look pivot, camera under it, weapons under that
    GameObject& pivot = engine.createObject("LookPivot");
    // The pivot has no parent, so it needs the world position of the eye and the yaw for itself.
    pivot.transform().setPositionAndRotation(s.position + math::kUp * rig.motor->midPos,
                                             math::angleAxis(s.yaw, math::kUp));
    rig.lookPivot = &pivot;
    rig.look = &pivot.addComponent<LookController>();
    rig.look->inputMapper = rig.input;
    // The motor turns the body to this yaw, so leaving it out would lose the requested facing.
    rig.look->yaw = s.yaw;
    rig.viewAnimator = &pivot.addComponent<ViewAnimator>();
    rig.viewAnimator->motor = rig.motor;

    GameObject& camera = engine.createObject("Main Camera", &pivot.transform());
    camera.setTag("MainCamera");
    rig.camera = &camera;
    rig.cameraComponent = &camera.addComponent<render::Camera>();
    rig.cameraComponent->fieldOfView = s.fieldOfView;
    rig.cameraComponent->nearClipPlane = 0.05f;
    camera.addComponent<audio::AudioListener>();
    rig.cameraAnimator = &camera.addComponent<Animator>(cameraAnimation());

    GameObject& weapons = engine.createObject("Weapons", &camera.transform());
    weapons.transform().setLocalPosition(kWeaponRest);
    rig.weapons = &weapons;
    rig.sway = &weapons.addComponent<WeaponSway>();
    rig.sway->lookController = rig.look;
    rig.sway->aimZoom = rig.aimZoom;
    rig.sway->viewAnimator = rig.viewAnimator;
    // The same offset as the holder's local position, so the sway's rest agrees with where the
    // weapons start.
    rig.sway->restPosition = kWeaponRest;

    rig.motor->lookController = rig.look;
    rig.aimZoom->camera = rig.cameraComponent;
    rig.aimZoom->inputMapper = rig.input;
    rig.aimZoom->motor = rig.motor;
    rig.aimZoom->lookController = rig.look;
    // Matches the field of view given to the camera above, so the unzoomed view is the one asked
    // for.
    rig.aimZoom->normalFov = s.fieldOfView;
    rig.avatar->lookController = rig.look;
    return rig;
}

}  // namespace tq::kit
