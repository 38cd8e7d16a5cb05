#pragma once
// Builds the player for a scene: the body with its motor, input, zoom and
// avatar; the look pivot carrying the main camera (with the animator whose
// clip drives the camera's animated angles); the weapon holder under the
// camera. Placing the view each frame is the game's player camera, which the
// scene adds to the main camera. Call from a scene builder inside an
// Engine::Batch.

#include "platform/engine/math.h"
#include "platform/kit/kit_layers.h"

namespace tq {

class AimZoom;
class Animator;
class CapsuleCollider;
class Engine;
class GameObject;
class InputMapper;
class LookController;
class OriginShifter;
class PlayerAvatar;
class PlayerMotor;
class ViewAnimator;
class WeaponSway;
namespace render {
class Camera;
}

namespace kit {

// Layer the player's body and head are on: the one the animals' sight and
// strikes look for; weapons leave it out of their masks.
inline constexpr int kPlayerLayer = kPlayerBodyLayer;

struct PlayerSettings {
    Vec3 position{0.f};          // feet, world metres
    float yaw = 0.f;             // degrees, facing
    float height = 1.8f;         // standing capsule height, metres
    float radius = 0.35f;        // metres
    float fieldOfView = 65.f;    // vertical degrees
    int layer = kPlayerLayer;    // [Limit: 0..31]
};

struct PlayerRig {
    GameObject* player = nullptr;      // "Player", tagged "Player"
    CapsuleCollider* body = nullptr;
    PlayerMotor* motor = nullptr;
    InputMapper* input = nullptr;
    AimZoom* aimZoom = nullptr;
    OriginShifter* originShifter = nullptr;
    PlayerAvatar* avatar = nullptr;
    GameObject* lookPivot = nullptr;   // "LookPivot": the camera's parent
    LookController* look = nullptr;
    ViewAnimator* viewAnimator = nullptr;
    GameObject* camera = nullptr;      // "Main Camera", tagged "MainCamera"
    render::Camera* cameraComponent = nullptr;
    Animator* cameraAnimator = nullptr;  // on the camera
    GameObject* weapons = nullptr;     // "Weapons", under the camera: the weapon rack goes here
    WeaponSway* sway = nullptr;
};

PlayerRig buildPlayer(Engine& engine, const PlayerSettings& settings = {});

}  // namespace kit
}  // namespace tq
