#pragma once
// The game's animals: skinned models from data/models/<species>.glb, each
// species with its own tuning, calls and footsteps, its animator's states
// ("Idle", "Walk", "Run", "Attacking", "Dead") playing the model's clips. The
// older bodies built from boxes and cones stay, as a switch, for comparison
// and where a model cannot be had.
//
// An animal's objects, with models:
//   <root>    agent, navigation agent, body collider, damage receiver, attack
//     Model   objectWithAnims: the animator with the model's clips; its yaw
//             is the model-yaw offset
//       Body  one skinned renderer per part of the model
// and with boxes:
//   <root>    as above
//     Model   objectWithAnims: the animator; its yaw is the model-yaw offset
//       Rig   the pose's body motion (bob, pitch, the roll of a fall)
//         Body, Head (pivot at the neck), Tail, Leg[0..3] (pivots at the hips)

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio_clip.h"
#include "content/species.h"
#include "platform/engine/math.h"

namespace tq {
class Engine;
class GameObject;
class NpcAgent;
class AnimatorController;
}  // namespace tq

namespace tq::content {

// A species' numbers. Lengths in metres, speeds in metres per second, times
// in game seconds, angles in degrees.
struct SpeciesTuning {
    const char* name;
    int factionNum;
    float walkSpeed;
    float runSpeed;
    float shootRange;   // reach of a strike, measured between positions
    float attackRange;  // sight and chase
    float listenRange;
    float eyeHeight;
    float hitPoints;
    float strikeDamage;
    float strikeReach;  // the attack's ray, from the eye: covers shootRange to an eye point
    float shotDuration;
    float walkStepTime;
    float runStepTime;
    float idleYaw;
    float movingYaw;
    float navRadius;
    float pickNextDestDist;
    float tauntChance;
};

const SpeciesTuning& tuning(Species species);

// The species' animator: bool parameters "Idle" (true at start), "Walk",
// "Run", "Attacking", "Dead"; one state of each name. Shared by every animal
// of the species.
std::shared_ptr<const AnimatorController> animalController(Species species);

// A pose of the model's parts, blended between the states of a cross-fade.
struct AnimalPose {
    float legPitch[4] = {0.f, 0.f, 0.f, 0.f};  // front left, front right, back left, back right
    float headPitch = 0.f;                     // positive looks down
    float bodyPitch = 0.f;                     // positive leans forward
    float bodyRoll = 0.f;                      // a fall rolls it onto its side
    float bodyLift = 0.f;                      // metres up
    float tailYaw = 0.f;
};
// The pose of one state at `phase` (the animator's fraction of its clip).
AnimalPose statePose(Species species, std::string_view state, float phase);
// The animator's pose, cross-fades blended.
AnimalPose animalPose(Species species, const AnimatorPose& pose);

// Synthesized sounds, made once per species and shared.
struct SpeciesSounds {
    std::vector<audio::ClipPtr> footSteps;
    std::vector<audio::ClipPtr> taunts;  // calls while attacking
    std::vector<audio::ClipPtr> alerts;  // the cry when it first engages
    audio::ClipPtr strike;               // the bite or butt landing
};
const SpeciesSounds& speciesSounds(Engine& engine, Species species);

// Which bodies buildAnimalBody makes (for the whole process): the models,
// or the box bodies (benchmarks compare the two).
enum class AnimalBodies { Models, Boxes };
void setAnimalBodies(AnimalBodies bodies);
AnimalBodies animalBodies();

// The species' model file's name ("deer" for data/models/deer.glb).
std::string modelName(Species species);

// The parts of one built animal.
struct AnimalBody {
    GameObject* root = nullptr;
    GameObject* model = nullptr;  // objectWithAnims
    GameObject* rig = nullptr;  // box bodies only, as head, tail and legs
    GameObject* head = nullptr;
    GameObject* tail = nullptr;
    GameObject* legs[4] = {};
    Animator* animator = nullptr;
};

// Builds the objects, renderers, collider, navigation agent, damage
// receiver and attack of one animal at `position` facing `yawDegrees`, on
// the animals' layer with the flesh tag; the agent component is the
// caller's to add (inside the same engine batch, which the caller opens).
AnimalBody buildAnimalBody(Engine& engine, Species species, const Vec3& position, float yawDegrees,
                           const std::string& name = {});

// Sets the kit's agent fields from the species' tuning.
void applyKitTuning(NpcAgent& agent, Species species, const AnimalBody& body);

}  // namespace tq::content
