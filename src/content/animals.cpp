// Contents: tuning (the species table); shapes (each species' box body
// plan); poses (the box bodies' per state, and the blend of a cross-fade);
// controller; sounds; building an animal (from its model, or from boxes).

#include "content/animals.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/animator_controller.h"
#include "platform/audio/synth.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_weapon.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"

namespace tq::content {

namespace {

// One full turn in radians, so a phase from 0 to 1 runs through one whole sine cycle.
constexpr float kTau = 6.2831853f;

// The enum's value is the row number in the tuning and shape tables and the slot in the caches, so
// the tables' rows must keep the enum's order.
int indexOf(Species s) { return static_cast<int>(s); }

}  // namespace

// [SECTION] tuning ---------------------------------------------------------

const SpeciesTuning& tuning(Species species) {
    // A strike lands only below shootRange between positions; the attack's ray
    // starts at the eye and ends at the target's eye point, so its reach
    // covers shootRange plus the height between the two with room to spare.
    static const std::array<SpeciesTuning, kSpeciesCount> table{{
        // Prey (deer, elk, hare) are faction 1 with a sight range so short
        // that no hunter comes within six times it on its way to the player;
        // predators that wait for the player (wolf, boar, bear) are faction
        // 4, which takes no animal but still takes the player, and see and
        // hear far: a shot heard beyond its sight is dropped at once, so
        // sight reaches as far as a level puts them from the start. A
        // predator set to hunt is made faction 2 by its spawn, and its
        // target choice gives it the player first.
        // name   fac walk run  shoot attack listen eye   hp   dmg  reach dur  wStep rStep idle mov  rad  arrive taunt
        {"Deer", 1, 1.2f, 6.5f, 2.4f, 1.5f, 30.f, 1.45f, 60.f, 8.f, 3.5f, 0.6f, 0.55f, 0.28f, 0.f, 0.f, 0.45f, 2.5f, 0.3f},
        {"Wolf", 4, 1.6f, 7.5f, 2.2f, 70.f, 75.f, 0.6f, 80.f, 12.f, 3.0f, 0.4f, 0.45f, 0.22f, 0.f, 0.f, 0.4f, 2.5f, 0.5f},
        {"Boar", 4, 1.1f, 6.0f, 1.8f, 55.f, 60.f, 0.5f, 110.f, 16.f, 2.6f, 0.7f, 0.5f, 0.25f, 0.f, 0.f, 0.45f, 2.5f, 0.4f},
        {"Elk", 1, 1.1f, 6.0f, 2.4f, 1.5f, 30.f, 1.9f, 120.f, 10.f, 3.6f, 0.7f, 0.65f, 0.32f, 0.f, 0.f, 0.55f, 2.5f, 0.3f},
        {"Hare", 1, 1.0f, 8.5f, 1.0f, 1.5f, 30.f, 0.3f, 20.f, 2.f, 2.0f, 0.4f, 0.35f, 0.16f, 0.f, 0.f, 0.25f, 2.0f, 0.2f},
        {"Bear", 4, 1.0f, 6.5f, 2.6f, 65.f, 70.f, 1.0f, 220.f, 28.f, 3.6f, 0.9f, 0.7f, 0.3f, 0.f, 0.f, 0.6f, 2.5f, 0.5f},
    }};
    // The index is not range-checked. A species added to the enum needs its row here too: a row
    // left out would be zero-filled, with a null name.
    return table[static_cast<std::size_t>(indexOf(species))];
}

// [SECTION] shapes ---------------------------------------------------------

namespace {

// Measures for a box body standing on y = 0 and facing +z, in metres. One row drives the meshes,
// the places of the moving parts and the collider, so a change here moves all three together.
struct Shape {
    Vec3 bodySize;   // the trunk's box
    float bodyY;     // its centre's height
    // Serves twice: as the height at which a leg is hung and as the length of its mesh, which is
    // what puts the hooves on the ground.
    float legLength;  // hip to ground
    float legWidth;
    // Half the spacing between the legs; the builder gives them both signs.
    float hipX, hipZ;
    Vec3 neck;  // the head's pivot on the trunk
    // Written into the meshes per box, so that one white material can serve the whole animal.
    Vec4 coat, under, dark;
};

// The first three rows are deer, wolf and boar, in the same order as the tuning table.
const Shape& shapeOf(Species s) {
    static const std::array<Shape, kSpeciesCount> shapes{{
        {{0.45f, 0.5f, 1.25f}, 1.0f, 0.8f, 0.1f, 0.15f, 0.47f, {0.f, 1.15f, 0.58f},
         {0.55f, 0.38f, 0.22f, 1.f}, {0.80f, 0.68f, 0.52f, 1.f}, {0.18f, 0.14f, 0.10f, 1.f}},
        {{0.34f, 0.36f, 1.0f}, 0.62f, 0.48f, 0.09f, 0.11f, 0.37f, {0.f, 0.7f, 0.48f},
         {0.46f, 0.46f, 0.48f, 1.f}, {0.72f, 0.70f, 0.66f, 1.f}, {0.16f, 0.16f, 0.18f, 1.f}},
        {{0.55f, 0.55f, 1.1f}, 0.58f, 0.32f, 0.12f, 0.17f, 0.38f, {0.f, 0.6f, 0.55f},
         {0.30f, 0.22f, 0.17f, 1.f}, {0.40f, 0.31f, 0.25f, 1.f}, {0.10f, 0.08f, 0.07f, 1.f}},
        // Elk: tall and long, a dark mane, pale rump.
        {{0.62f, 0.72f, 1.7f}, 1.5f, 1.15f, 0.13f, 0.2f, 0.65f, {0.f, 1.7f, 0.8f},
         {0.45f, 0.32f, 0.20f, 1.f}, {0.80f, 0.70f, 0.52f, 1.f}, {0.20f, 0.14f, 0.10f, 1.f}},
        // Hare: small and low, long ears.
        {{0.2f, 0.22f, 0.4f}, 0.26f, 0.16f, 0.05f, 0.06f, 0.13f, {0.f, 0.32f, 0.18f},
         {0.60f, 0.50f, 0.36f, 1.f}, {0.90f, 0.87f, 0.80f, 1.f}, {0.22f, 0.18f, 0.14f, 1.f}},
        // Bear: heavy, a shoulder hump, dark brown.
        {{0.85f, 0.85f, 1.5f}, 1.0f, 0.62f, 0.22f, 0.27f, 0.5f, {0.f, 1.1f, 0.78f},
         {0.27f, 0.18f, 0.11f, 1.f}, {0.36f, 0.26f, 0.17f, 1.f}, {0.09f, 0.07f, 0.05f, 1.f}},
    }};
    return shapes[static_cast<std::size_t>(indexOf(s))];
}

// In at(...) * tilt(...) the box is tilted about its own centre first and then moved. A positive
// tilt leans its top towards +z, the way the animal faces.
Mat4 at(const Vec3& p) { return glm::translate(Mat4(1.f), p); }
Mat4 tilt(float degrees) { return glm::rotate(Mat4(1.f), glm::radians(degrees), Vec3(1, 0, 0)); }

// Built at true height above the ground, unlike the head, legs and tail, which are built around
// their pivots; the Body part can therefore sit at the rig's origin.
std::shared_ptr<render::Mesh> bodyMesh(Species s) {
    const Shape& sh = shapeOf(s);
    auto m = std::make_shared<render::Mesh>();
    m->append(*render::meshes::box(sh.bodySize), at({0.f, sh.bodyY, 0.f}), sh.coat);
    // A thin slab that shows just under the trunk. For the deer it is 0.125 high with its centre
    // at 0.775, so it reaches down to 0.7125 while the trunk ends at 0.75.
    const Vec3 belly(sh.bodySize.x * 0.9f, sh.bodySize.y * 0.25f, sh.bodySize.z * 0.85f);
    m->append(*render::meshes::box(belly), at({0.f, sh.bodyY - sh.bodySize.y * 0.45f, 0.f}), sh.under);
    if (s == Species::Boar)  // the bristly ridge of the back
        m->append(*render::meshes::box({0.12f, 0.12f, 0.9f}),
                  at({0.f, sh.bodyY + sh.bodySize.y * 0.52f, 0.05f}), sh.dark);
    if (s == Species::Bear)  // the shoulder hump
        m->append(*render::meshes::box({0.7f, 0.3f, 0.5f}), at({0.f, sh.bodyY + sh.bodySize.y * 0.5f, 0.4f}),
                  sh.coat);
    if (s == Species::Elk)  // the dark mane under the neck
        m->append(*render::meshes::box({0.5f, 0.5f, 0.4f}), at({0.f, sh.bodyY + 0.05f, 0.7f}), sh.dark);
    if (s == Species::Wolf)  // the ruff behind the head
        m->append(*render::meshes::box({0.4f, 0.42f, 0.3f}), at({0.f, sh.bodyY + 0.04f, 0.38f}),
                  sh.under);
    return m;
}

// Around the neck pivot, looking along +z.
std::shared_ptr<render::Mesh> headMesh(Species s) {
    // The origin is the neck pivot, so the head's pitch swings the neck, ears and antlers as one
    // piece.
    const Shape& sh = shapeOf(s);
    auto m = std::make_shared<render::Mesh>();
    switch (s) {
        case Species::Deer:
            m->append(*render::meshes::box({0.18f, 0.6f, 0.2f}), at({0.f, 0.22f, 0.1f}) * tilt(28.f),
                      sh.coat);
            m->append(*render::meshes::box({0.22f, 0.22f, 0.42f}), at({0.f, 0.55f, 0.3f}), sh.coat);
            m->append(*render::meshes::box({0.12f, 0.1f, 0.12f}), at({0.f, 0.5f, 0.53f}), sh.dark);
            // Both sides come from one loop: x is mirrored, and factors such as 1.6 push a piece
            // further out, here to -0.16 and 0.16.
            for (float x : {-0.1f, 0.1f}) {
                m->append(*render::meshes::cone(0.03f, 0.4f, 4), at({x, 0.82f, 0.22f}), sh.dark);
                m->append(*render::meshes::cone(0.02f, 0.22f, 4),
                          at({x * 1.6f, 0.85f, 0.28f}) * tilt(40.f), sh.dark);
                m->append(*render::meshes::box({0.05f, 0.12f, 0.03f}), at({x * 1.3f, 0.68f, 0.18f}),
                          sh.under);
            }
            break;
        case Species::Wolf:
            m->append(*render::meshes::box({0.26f, 0.24f, 0.28f}), at({0.f, 0.08f, 0.12f}), sh.coat);
            m->append(*render::meshes::box({0.13f, 0.12f, 0.22f}), at({0.f, 0.02f, 0.34f}), sh.under);
            m->append(*render::meshes::box({0.06f, 0.05f, 0.05f}), at({0.f, 0.07f, 0.45f}), sh.dark);
            for (float x : {-0.08f, 0.08f})
                m->append(*render::meshes::cone(0.05f, 0.14f, 4), at({x, 0.26f, 0.06f}), sh.dark);
            break;
        case Species::Elk:
            m->append(*render::meshes::box({0.26f, 0.7f, 0.3f}), at({0.f, 0.25f, 0.12f}) * tilt(30.f),
                      sh.dark);
            m->append(*render::meshes::box({0.28f, 0.28f, 0.55f}), at({0.f, 0.62f, 0.38f}), sh.coat);
            m->append(*render::meshes::box({0.16f, 0.14f, 0.14f}), at({0.f, 0.56f, 0.68f}), sh.dark);
            for (float x : {-0.12f, 0.12f}) {
                // Wide, branching antlers.
                m->append(*render::meshes::cone(0.04f, 0.55f, 4), at({x, 0.98f, 0.3f}) *
                          glm::rotate(Mat4(1.f), glm::radians(x > 0 ? -30.f : 30.f), Vec3(0, 0, 1)), sh.under);
                m->append(*render::meshes::box({0.5f, 0.05f, 0.16f}), at({x * 3.f, 1.2f, 0.26f}), sh.under);
                // Three tines along each side's flat plate: on the right x is 0.216, 0.36 and
                // 0.504, within the plate's span of 0.11 to 0.61.
                for (float k : {0.f, 1.f, 2.f})
                    m->append(*render::meshes::cone(0.025f, 0.25f, 4),
                              at({x * (1.8f + 1.2f * k), 1.34f, 0.22f + 0.04f * k}), sh.under);
            }
            break;
        case Species::Hare:
            m->append(*render::meshes::box({0.13f, 0.13f, 0.17f}), at({0.f, 0.02f, 0.06f}), sh.coat);
            m->append(*render::meshes::box({0.05f, 0.04f, 0.04f}), at({0.f, 0.f, 0.16f}), sh.dark);
            for (float x : {-0.035f, 0.035f})
                m->append(*render::meshes::box({0.035f, 0.2f, 0.02f}), at({x, 0.17f, 0.f}) * tilt(-15.f),
                          sh.coat);
            break;
        case Species::Bear:
            m->append(*render::meshes::box({0.45f, 0.4f, 0.4f}), at({0.f, 0.f, 0.14f}), sh.coat);
            m->append(*render::meshes::box({0.22f, 0.2f, 0.24f}), at({0.f, -0.06f, 0.42f}), sh.under);
            m->append(*render::meshes::box({0.09f, 0.07f, 0.06f}), at({0.f, -0.01f, 0.55f}), sh.dark);
            for (float x : {-0.16f, 0.16f})
                m->append(*render::meshes::box({0.1f, 0.1f, 0.05f}), at({x, 0.22f, 0.08f}), sh.dark);
            break;
        case Species::Boar:
            m->append(*render::meshes::box({0.36f, 0.34f, 0.34f}), at({0.f, 0.f, 0.12f}), sh.coat);
            m->append(*render::meshes::box({0.2f, 0.16f, 0.2f}), at({0.f, -0.06f, 0.36f}), sh.under);
            for (float x : {-0.09f, 0.09f}) {
                m->append(*render::meshes::cone(0.025f, 0.14f, 4),
                          at({x, 0.0f, 0.4f}) * tilt(-30.f), Vec4(0.92f, 0.9f, 0.82f, 1.f));
                m->append(*render::meshes::box({0.06f, 0.1f, 0.04f}), at({x * 1.4f, 0.2f, 0.04f}),
                          sh.dark);
            }
            break;
    }
    return m;
}

// The hip is the origin and the leg hangs down from it, so turning the part swings the leg from
// the hip.
std::shared_ptr<render::Mesh> legMesh(Species s) {
    const Shape& sh = shapeOf(s);
    auto m = std::make_shared<render::Mesh>();
    // The hoof takes the lowest 12 percent. For the deer's 0.8 leg that is 0.096, with the shank
    // from 0 to -0.704 and the hoof from there to -0.8.
    const float hoof = sh.legLength * 0.12f;
    m->append(*render::meshes::box({sh.legWidth, sh.legLength - hoof, sh.legWidth}),
              at({0.f, -(sh.legLength - hoof) * 0.5f, 0.f}), sh.coat);
    m->append(*render::meshes::box({sh.legWidth * 1.15f, hoof, sh.legWidth * 1.2f}),
              at({0.f, -sh.legLength + hoof * 0.5f, 0.02f}), sh.dark);
    return m;
}

// Built around the tail's root, so the tail swings from where it joins the trunk. The last branch
// is the boar's.
std::shared_ptr<render::Mesh> tailMesh(Species s) {
    const Shape& sh = shapeOf(s);
    auto m = std::make_shared<render::Mesh>();
    if (s == Species::Wolf)
        m->append(*render::meshes::box({0.1f, 0.1f, 0.5f}), at({0.f, -0.12f, -0.22f}) * tilt(-35.f),
                  sh.coat);
    else if (s == Species::Deer || s == Species::Elk)
        m->append(*render::meshes::box({0.12f, 0.16f, 0.08f}), at({0.f, 0.0f, -0.04f}), sh.under);
    else if (s == Species::Hare)
        m->append(*render::meshes::box({0.08f, 0.08f, 0.07f}), at({0.f, 0.0f, -0.02f}), sh.under);
    else if (s == Species::Bear)
        m->append(*render::meshes::box({0.1f, 0.1f, 0.06f}), at({0.f, -0.02f, -0.02f}), sh.coat);
    else
        m->append(*render::meshes::box({0.04f, 0.2f, 0.04f}), at({0.f, -0.1f, -0.02f}), sh.dark);
    return m;
}

struct SpeciesMeshes {
    std::shared_ptr<render::Mesh> body, head, leg, tail;
    std::shared_ptr<render::Material> material;
};

// Makes a species' meshes on first use and then shares them among all its box-built animals, so
// changing one of these meshes would change every such animal. The filling takes no lock and
// relies on calls coming from one thread at a time.
const SpeciesMeshes& meshesOf(Species s) {
    static std::array<SpeciesMeshes, kSpeciesCount> made;
    SpeciesMeshes& m = made[static_cast<std::size_t>(indexOf(s))];
    // The body mesh doubles as the mark that the slot has been filled.
    if (!m.body) {
        m.body = bodyMesh(s);
        m.head = headMesh(s);
        m.leg = legMesh(s);
        m.tail = tailMesh(s);
        // White, so the colours stored in the meshes come through unchanged.
        m.material = render::Material::lit(Vec4(1.f));
    }
    return m;
}

}  // namespace

// [SECTION] poses ----------------------------------------------------------

AnimalPose statePose(Species species, std::string_view state, float phase) {
    // A state name that matches none of the five returns this default pose.
    AnimalPose p;
    // Idle, Walk and Run use only sines and cosines of whole multiples of this angle, so phase 1
    // meets phase 0 without a jump.
    const float a = kTau * phase;
    const bool deer = species == Species::Deer;
    if (state == "Idle") {
        // Grazing: deer and boar keep their heads low, the wolf watches.
        p.headPitch = (species == Species::Wolf ? 4.f : 28.f) + 8.f * std::sin(a);
        // Lift and tail go through two cycles for one nod of the head. The head itself swings
        // between 20 and 36 degrees, or between -4 and 12 for the wolf.
        p.bodyLift = 0.008f * std::sin(2.f * a);
        p.tailYaw = 12.f * std::sin(2.f * a);
    } else if (state == "Walk") {
        // Diagonal pairs swing together.
        const float s = 22.f * std::sin(a);
        // Legs 0 and 1 are the front pair, 2 and 3 the hind pair, and the even ones are on the -x
        // side; 0 and 3 are thus a diagonal. At phase 0.25 they stand at 22 degrees and the other
        // two at -22.
        p.legPitch[0] = s, p.legPitch[3] = s;
        p.legPitch[1] = -s, p.legPitch[2] = -s;
        p.headPitch = 6.f + 4.f * std::sin(2.f * a);
        // Highest at phase 0, when the legs are upright, and lowest at 0.25, when they are spread
        // widest and reach down least.
        p.bodyLift = 0.015f * std::cos(2.f * a);
        p.tailYaw = 8.f * std::sin(a);
    } else if (state == "Run") {
        // A gallop: front legs together, hind legs half a stride later.
        const float amp = 42.f;
        p.legPitch[0] = amp * std::sin(a);
        // The second leg of each pair trails by 0.4 radians, about 6 percent of the stride, so the
        // two do not land as one.
        p.legPitch[1] = amp * std::sin(a - 0.4f);
        p.legPitch[2] = amp * std::sin(a + 3.14159f);
        p.legPitch[3] = amp * std::sin(a + 3.14159f - 0.4f);
        p.bodyPitch = 6.f * std::sin(a);
        // The sine is shifted to run from 0 to 1, so the body rises by up to 0.06 and never sinks
        // below its standing height.
        p.bodyLift = 0.06f * (0.5f + 0.5f * std::sin(2.f * a));
        p.headPitch = -4.f + 6.f * std::sin(a);
        p.tailYaw = 4.f * std::sin(2.f * a);
    } else if (state == "Attacking") {
        // A lunge and back: the wolf and boar bite low, the deer butts with its antlers.
        const float k = std::sin(3.14159f * std::clamp(phase, 0.f, 1.f));
        // k goes from 0 to 1 at mid-phase and back to 0, so the strike begins and ends in the
        // standing pose and can repeat without a jump.
        p.headPitch = (deer ? 45.f : 30.f) * k;
        p.bodyPitch = 9.f * k;
        // A leg hangs down, so a negative pitch swings it forward: the front legs reach out while
        // the hind legs push back.
        p.legPitch[0] = p.legPitch[1] = -22.f * k;
        p.legPitch[2] = p.legPitch[3] = 14.f * k;
        p.bodyLift = 0.04f * k;
        p.tailYaw = 0.f;
    } else if (state == "Dead") {
        // Falls onto its flank and stays.
        const float f = std::clamp(phase, 0.f, 1.f);
        // Eases in and out: a quarter of the way through the phase e is only about 0.16, and at
        // half it is 0.5. The clamp holds the fallen pose for any later phase.
        const float e = f * f * (3.f - 2.f * f);
        p.bodyRoll = 90.f * e;
        // The roll turns about the rig's origin on the ground, which brings the trunk's middle
        // down to ground level. Lifting by half the trunk's width, 0.225 for the deer, lays the
        // flank on the ground instead of half inside it.
        p.bodyLift = shapeOf(species).bodySize.x * 0.5f * e;
        p.headPitch = -25.f * e;
        p.legPitch[0] = p.legPitch[2] = 12.f * e;
        p.legPitch[1] = p.legPitch[3] = -8.f * e;
    }
    return p;
}

// Gives the pose to show, blended from two states while a cross-fade runs. It depends on its
// arguments alone, so it can be called for any moment in any order.
AnimalPose animalPose(Species species, const AnimatorPose& pose) {
    AnimalPose now = statePose(species, pose.state, pose.phase);
    // With no state to fade from, or the fade complete, the second pose need not be worked out.
    if (pose.previousIndex < 0 || pose.weight >= 1.f) return now;
    const AnimalPose before = statePose(species, pose.previousState, pose.previousPhase);
    const float w = std::clamp(pose.weight, 0.f, 1.f);
    // A straight blend of each value: a leg at 22 degrees in the old pose and 0 in the new one
    // stands at 16.5 when the weight is 0.25.
    auto mix = [w](float a, float b) { return a + (b - a) * w; };
    AnimalPose out;
    for (int i = 0; i < 4; ++i) out.legPitch[i] = mix(before.legPitch[i], now.legPitch[i]);
    out.headPitch = mix(before.headPitch, now.headPitch);
    out.bodyPitch = mix(before.bodyPitch, now.bodyPitch);
    out.bodyRoll = mix(before.bodyRoll, now.bodyRoll);
    out.bodyLift = mix(before.bodyLift, now.bodyLift);
    out.tailYaw = mix(before.tailYaw, now.tailYaw);
    return out;
}

// [SECTION] controller -----------------------------------------------------

std::shared_ptr<const AnimatorController> animalController(Species species) {
    // One controller per species, shared by all its animals, hence const: what differs from one
    // animal to the next has to live in its Animator.
    static std::array<std::shared_ptr<const AnimatorController>, kSpeciesCount> made;
    auto& c = made[static_cast<std::size_t>(indexOf(species))];
    if (c) return c;
    const SpeciesTuning& t = tuning(species);
    auto ctl = std::make_shared<AnimatorController>(t.name);
    // Idle alone starts true, matching an animal that nobody has given an order yet.
    ctl->parameter("Idle", true).parameter("Walk").parameter("Run").parameter("Attacking").parameter("Dead");
    // Stride lengths follow the speeds, so feet keep pace with the ground.
    // With a model the clips' own lengths count (their strides are made for
    // these speeds); the numbers here time the box bodies. Grazing is the
    // idle's variant: a wolf grazes least.
    const float graze = species == Species::Wolf ? 0.15f : 0.35f;
    // A faster animal gets a shorter cycle: the deer walks in 1.2 / 1.2 = 1.0 s and runs in 2.6 /
    // 6.5 = 0.4 s, the wolf walks in 0.75 s. The clamps keep an extreme speed in the table from
    // giving a frantic or frozen gait.
    ctl->state("Idle", 3.f)
        .variant("Graze", graze)
        .state("Walk", std::clamp(1.2f / t.walkSpeed, 0.5f, 1.4f))
        .state("Run", std::clamp(2.6f / t.runSpeed, 0.3f, 0.6f))
        .state("Attacking", 0.7f)
        .clip("Attack")
        .state("Dead", 0.7f, false);
    // Nothing leads out of Dead as long as its parameter stays true; the attack below asks for
    // Dead to be false for that reason. Without that condition, an animal killed in mid-strike
    // could be pulled back into its attack.
    ctl->transitionFromAny("Dead", {{"Dead", true}}, 0.1f);
    ctl->transitionFromAny("Attacking", {{"Attacking", true}, {"Dead", false}}, 0.1f);
    ctl->transition("Attacking", "Run", {{"Attacking", false}, {"Run", true}}, 0.15f);
    ctl->transition("Attacking", "Walk", {{"Attacking", false}, {"Walk", true}}, 0.15f);
    // Asks for no movement parameter, so an attack that ends with neither Run nor Walk set still
    // has a way out.
    ctl->transition("Attacking", "Idle", {{"Attacking", false}}, 0.2f);
    // Attacking is missing from these three lists because its exits above also wait for the strike
    // to be over.
    for (const char* from : {"Idle", "Walk"}) ctl->transition(from, "Run", {{"Run", true}}, 0.2f);
    for (const char* from : {"Idle", "Run"}) ctl->transition(from, "Walk", {{"Walk", true}}, 0.2f);
    for (const char* from : {"Walk", "Run"}) ctl->transition(from, "Idle", {{"Idle", true}}, 0.25f);
    c = ctl;
    return c;
}

// [SECTION] sounds ---------------------------------------------------------

namespace {

namespace synth = audio::synth;

// Loudness wobbling `rate` times a second (growls, grunts).
void tremolo(synth::Samples& s, float rate, float depth) {
    // Changes the samples in place. The factor swings between 1 - depth and 1, so a depth of 0.7
    // takes the loudness down to 0.3 and back and never above the original.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / synth::kSampleRate;
        s[i] *= 1.f - depth * (0.5f + 0.5f * std::sin(kTau * rate * t));
    }
}

// Takes its samples by value, so the caller's buffer keeps its unshaped sound. The 0.05 is the
// decay between the attack and the sustained level.
synth::Samples shaped(synth::Samples s, float attack, float release, float sustain = 0.8f) {
    synth::applyEnvelope(s, {attack, 0.05f, sustain, release});
    return s;
}

// Synthesises all of a species' sounds: three footsteps, taunts, an alert and a strike. Each
// species must have at least one alert, because tuneAnimal uses the first as the alarm call if
// there is one and otherwise leaves the profile without.
SpeciesSounds makeSounds(Log& log, Species species) {
    SpeciesSounds out;
    const SpeciesTuning& t = tuning(species);
    // Puts the species' name in front, giving clip names such as "Wolf howl", and makes each clip
    // mono.
    auto clip = [&](const std::string& what, const synth::Samples& s) {
        return audio::AudioClip::fromFloat(std::string(t.name) + " " + what, s, 1, synth::kSampleRate, log);
    };
    // Footsteps: a low thud per hoof or paw, a few of them so a walk is not a metronome.
    float stepCut = 950.f, stepLen = 0.09f;
    switch (species) {
        case Species::Wolf: stepCut = 1500.f, stepLen = 0.06f; break;
        case Species::Boar: stepCut = 650.f; break;
        case Species::Elk: stepCut = 700.f, stepLen = 0.11f; break;
        case Species::Hare: stepCut = 2400.f, stepLen = 0.03f; break;
        case Species::Bear: stepCut = 420.f, stepLen = 0.14f; break;
        case Species::Deer: break;
    }
    // The second argument differs for each step and species (deer 101, 108, 115; wolf 132, 139,
    // 146), so no two start from the same number. The third rises by 15 percent a step, for the
    // deer 950, 1092.5 and 1235, which makes each step a little brighter.
    for (std::uint64_t i = 0; i < 3; ++i)
        out.footSteps.push_back(clip("step " + std::to_string(i),
                                     synth::noiseBurst(stepLen, 101 + i * 7 + static_cast<std::uint64_t>(indexOf(species)) * 31,
                                                       stepCut * (1.f + 0.15f * static_cast<float>(i)),
                                                       stepLen * 0.25f, 0.5f)));
    switch (species) {
        case Species::Deer: {
            // A bleat, and a sharp bark for the alarm.
            auto bleat = synth::mix(synth::sweep(720.f, 520.f, 0.35f, synth::Wave::Square, 0.18f),
                                    synth::sweep(1440.f, 1040.f, 0.35f, synth::Wave::Sine, 0.1f));
            // The quieter sine runs an octave above the square wave all the way down (1440 over
            // 720, 1040 over 520). The low-pass then takes the buzz off the square's upper
            // harmonics.
            synth::lowPass(bleat, 2600.f);
            out.taunts.push_back(clip("bleat", shaped(bleat, 0.02f, 0.12f)));
            auto bark = synth::mix(synth::sweep(520.f, 300.f, 0.22f, synth::Wave::Saw, 0.3f),
                                   synth::noiseBurst(0.22f, 7, 1800.f, 0.05f, 0.3f));
            synth::lowPass(bark, 2200.f);
            out.alerts.push_back(clip("bark", shaped(bark, 0.005f, 0.08f)));
            out.strike = clip("butt", synth::noiseBurst(0.15f, 11, 700.f, 0.04f, 0.7f));
            break;
        }
        case Species::Wolf: {
            // Growls while it fights, a howl when it first gives chase.
            for (int i = 0; i < 2; ++i) {
                // The two growls differ in pitch and in flutter, 82 Hz with 21 beats a second and
                // 91 Hz with 25, so repeated taunts do not sound alike.
                auto growl = synth::mix(synth::tone(82.f + 9.f * static_cast<float>(i), 0.6f, synth::Wave::Saw, 0.35f),
                                        synth::noiseBurst(0.6f, 21 + static_cast<std::uint64_t>(i), 500.f, 0.5f, 0.25f));
                tremolo(growl, 21.f + 4.f * static_cast<float>(i), 0.7f);
                synth::lowPass(growl, 900.f);
                out.taunts.push_back(clip("growl " + std::to_string(i), shaped(growl, 0.05f, 0.15f)));
            }
            auto howl = synth::concat(synth::sweep(360.f, 640.f, 0.5f, synth::Wave::Sine, 0.4f),
                                      synth::sweep(640.f, 520.f, 0.9f, synth::Wave::Sine, 0.4f));
            // An octave overtone at a fifth of the loudness. Its two parts last 0.5 and 0.9 s like
            // those of the main voice, so the turn from rising to falling comes at the same moment
            // in both.
            howl = synth::mix(howl, synth::concat(synth::sweep(720.f, 1280.f, 0.5f, synth::Wave::Sine, 0.08f),
                                                  synth::sweep(1280.f, 1040.f, 0.9f, synth::Wave::Sine, 0.08f)));
            out.alerts.push_back(clip("howl", shaped(howl, 0.15f, 0.4f)));
            out.strike = clip("bite", synth::noiseBurst(0.1f, 31, 2400.f, 0.02f, 0.7f));
            break;
        }
        case Species::Elk: {
            // The bugle: a long rising whistle over a low grunt.
            auto bugle = synth::mix(synth::concat(synth::sweep(300.f, 1500.f, 0.6f, synth::Wave::Sine, 0.35f),
                                                  synth::sweep(1500.f, 1300.f, 0.5f, synth::Wave::Sine, 0.3f)),
                                    synth::tone(110.f, 1.1f, synth::Wave::Saw, 0.12f));
            // The whistle's 0.6 and 0.5 s add up to the 1.1 s of the low tone under it, so both
            // end together; change one length and the other must follow.
            synth::lowPass(bugle, 3000.f);
            out.alerts.push_back(clip("bugle", shaped(bugle, 0.05f, 0.2f)));
            auto grunt = synth::mix(synth::tone(95.f, 0.3f, synth::Wave::Saw, 0.35f),
                                    synth::noiseBurst(0.3f, 61, 600.f, 0.1f, 0.3f));
            synth::lowPass(grunt, 1000.f);
            out.taunts.push_back(clip("grunt", shaped(grunt, 0.02f, 0.1f)));
            out.strike = clip("butt", synth::noiseBurst(0.18f, 63, 600.f, 0.05f, 0.8f));
            break;
        }
        case Species::Hare: {
            auto squeak = synth::sweep(1800.f, 2400.f, 0.12f, synth::Wave::Square, 0.15f);
            // A square wave's first overtone is at three times its pitch, here 5400 Hz and up, so
            // a cut at 4000 leaves mostly the plain tone.
            synth::lowPass(squeak, 4000.f);
            out.alerts.push_back(clip("squeak", shaped(squeak, 0.005f, 0.05f)));
            // Not passed through shaped, like the strikes and steps: the burst is given its own
            // short decay.
            out.taunts.push_back(clip("thump", synth::noiseBurst(0.06f, 71, 500.f, 0.01f, 0.6f)));
            out.strike = clip("nip", synth::noiseBurst(0.05f, 73, 3000.f, 0.01f, 0.5f));
            break;
        }
        case Species::Bear: {
            for (int i = 0; i < 2; ++i) {
                // Both roars fall to 55 Hz, one from 70 and one from 80, over noise of the same
                // 0.9 s length.
                auto roar = synth::mix(synth::sweep(70.f + 10.f * static_cast<float>(i), 55.f, 0.9f, synth::Wave::Saw, 0.45f),
                                       synth::noiseBurst(0.9f, 81 + static_cast<std::uint64_t>(i), 700.f, 0.6f, 0.35f));
                tremolo(roar, 14.f, 0.5f);
                synth::lowPass(roar, 800.f);
                out.taunts.push_back(clip("roar " + std::to_string(i), shaped(roar, 0.08f, 0.25f)));
            }
            auto bellow = synth::mix(synth::sweep(140.f, 90.f, 1.2f, synth::Wave::Saw, 0.45f),
                                     synth::noiseBurst(1.2f, 85, 900.f, 0.8f, 0.3f));
            synth::lowPass(bellow, 900.f);
            out.alerts.push_back(clip("bellow", shaped(bellow, 0.1f, 0.3f)));
            out.strike = clip("swipe", synth::noiseBurst(0.2f, 87, 500.f, 0.05f, 0.9f));
            break;
        }
        case Species::Boar: {
            for (int i = 0; i < 2; ++i) {
                // Much shorter than the bear's roars, and at 105 and 120 Hz also higher; the quick
                // 30 beats a second give the grunt its rattle.
                auto grunt = synth::mix(synth::tone(105.f + 15.f * static_cast<float>(i), 0.25f, synth::Wave::Saw, 0.4f),
                                        synth::noiseBurst(0.25f, 41 + static_cast<std::uint64_t>(i), 700.f, 0.1f, 0.3f));
                tremolo(grunt, 30.f, 0.5f);
                synth::lowPass(grunt, 1200.f);
                out.taunts.push_back(clip("grunt " + std::to_string(i), shaped(grunt, 0.01f, 0.08f)));
            }
            auto squeal = synth::sweep(900.f, 1350.f, 0.45f, synth::Wave::Square, 0.2f);
            synth::lowPass(squeal, 3000.f);
            out.alerts.push_back(clip("squeal", shaped(squeal, 0.02f, 0.15f)));
            out.strike = clip("gore", synth::noiseBurst(0.18f, 51, 600.f, 0.05f, 0.8f));
            break;
        }
    }
    return out;
}

}  // namespace

// Synthesis is costly, so it runs once per species and the clips are shared from then on. The
// engine is needed for its log alone, and only on the first call; the returned reference stays
// valid because the array is static.
const SpeciesSounds& speciesSounds(Engine& engine, Species species) {
    static std::array<SpeciesSounds, kSpeciesCount> made;
    static std::array<bool, kSpeciesCount> ready{};
    const auto i = static_cast<std::size_t>(indexOf(species));
    if (!ready[i]) {
        made[i] = makeSounds(engine.log(), species);
        // Set after the sounds are stored, so if making them throws, the next call tries again.
        ready[i] = true;
    }
    return made[i];
}

// [SECTION] building -------------------------------------------------------

namespace {

// One setting for the whole process, read when a body is built; animals already standing keep the
// body they have.
AnimalBodies g_bodies = AnimalBodies::Models;

// Root components every body has: collider, navigation, hit points, strike.
void addAnimalComponents(Engine& e, Species species, GameObject& root, const Vec3& boxSize,
                         const Vec3& boxCenter);

// The parts carry the body's layer and tag too: a shot that hits a part is
// a shot at the animal.
GameObject& animalPart(Engine& e, const char* partName, Transform& parent, const Vec3& local) {
    GameObject& o = e.createObject(partName, &parent);
    o.setLayer(kit::kNpcLayer);
    o.setTag(kit::kFleshTag);
    o.transform().setLocalPosition(local);
    return o;
}

// The position is where the feet go, as the box bodies are built upwards from y = 0. Only the yaw
// is set, so an animal starts upright.
GameObject& animalRoot(Engine& e, Species species, const Vec3& position, float yawDegrees,
                       const std::string& name) {
    GameObject& root = e.createObject(name.empty() ? std::string(tuning(species).name) : name);
    root.setLayer(kit::kNpcLayer);
    root.setTag(kit::kFleshTag);
    root.transform().setPosition(position);
    root.transform().setEulerAngles({0.f, yawDegrees, 0.f});
    return root;
}

// The returned body has root, model and animator set, but no rig, head, tail or legs: those are
// separate objects in a box body only, so callers must not count on them here.
AnimalBody buildModelBody(Engine& e, Species species, const Vec3& position, float yawDegrees,
                          const std::string& name) {
    auto model = render::model(modelName(species), e.log());
    AnimalBody b;
    GameObject& root = animalRoot(e, species, position, yawDegrees, name);
    b.root = &root;
    GameObject& holder = animalPart(e, "Model", root.transform(), Vec3(0.f));
    b.model = &holder;
    Animator& anim = holder.addComponent<Animator>(animalController(species));
    // The pointers to the skeleton and the clips share ownership of the whole model, so it stays
    // loaded while the animator uses them. A model without a skin gets no clips.
    if (model->skinned())
        anim.setClips(std::shared_ptr<const anim::Skeleton>(model, &model->skeleton),
                      std::shared_ptr<const std::vector<anim::Clip>>(model, &model->clips),
                      model->file);
    b.animator = &anim;
    // What a clip cannot say: the head turns towards the agent's target
    // (the player it watches or chases), within a comfortable reach.
    const int neck = model->skeleton.find("neck"), head = model->skeleton.find("head");
    // A model that lacks either joint goes without the head turn; turning one alone would give
    // only part of the angle.
    if (neck >= 0 && head >= 0) {
        // A handle, not a raw pointer, because the hook is called later and has to cope with a
        // root that is gone.
        Ref<GameObject> self(&root);
        anim.setPoseHook([self, neck, head](const AnimatorPose& pose) {
            GameObject* o = self;
            // Looked up for each pose rather than once, because makeAnimal adds the agent only
            // after this function has returned.
            NpcAgent* agent = o ? o->getComponent<NpcAgent>() : nullptr;
            GameObject* target = agent ? agent->target.get() : nullptr;
            if (!target || pose.joints.empty() || pose.state == "Dead") return;
            // Undoing the body's rotation gives the direction as the animal sees it, with +z
            // ahead, so the yaw below is relative to where it faces.
            const Vec3 to = glm::inverse(o->transform().rotation()) *
                            (target->transform().position() - o->transform().position());
            // A target straight above or below, less than 1 cm away on the level, has no heading
            // to turn to.
            if (to.x * to.x + to.z * to.z < 1e-4f) return;
            // A target equally far ahead and to the side gives 0.785, of which the neck takes
            // 0.471 and the head 0.314. One almost straight behind would give about 3 and is held
            // at 1.
            const float yaw = std::clamp(std::atan2(to.x, to.z), -1.f, 1.f);  // radians, about 57 degrees
            // Shared between neck and head; about the body's up, which the
            // neck's and head's parents keep near enough to their own.
            for (const auto& [joint, share] : {std::pair{neck, 0.6f}, std::pair{head, 0.4f}}) {
                anim::JointPose& j = pose.joints[static_cast<std::size_t>(joint)];
                // Multiplied from the left, the turn is added on top of what the clip does, in the
                // parent's axes. The clip's own nodding and grazing therefore go on.
                j.rotation = glm::angleAxis(yaw * share, Vec3(0.f, 1.f, 0.f)) * j.rotation;
            }
        });
    }
    for (const render::ModelPart& part : model->parts) {
        auto& r = animalPart(e, "Body", holder.transform(), Vec3(0.f))
                      .addComponent<render::MeshRenderer>(part.mesh, part.material);
        // A part without a skin takes no joint matrices and simply moves with the holder.
        if (part.mesh->skinned()) r.jointMatrices = anim.skinMatrices();
    }
    // The collider covers the bind pose's trunk, not the nose and tail tips:
    // a chase that stops a strike's reach away must leave the player's view
    // outside it.
    const render::Bounds& box = model->bounds;
    // The length shrinks most and the height not at all: a model 2 m long gets a collider of 1.44
    // m, centred where the full box was.
    const Vec3 size = box.size();
    addAnimalComponents(e, species, root, {size.x * 0.85f, size.y, size.z * 0.72f}, box.center());
    return b;
}

}  // namespace

void setAnimalBodies(AnimalBodies bodies) { g_bodies = bodies; }
AnimalBodies animalBodies() { return g_bodies; }

// The tuning name in lower case, "Deer" becoming "deer", which is the name the model is loaded by.
// Renaming a row of the table therefore changes which model is asked for.
std::string modelName(Species species) {
    std::string n = tuning(species).name;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char may hold.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

AnimalBody buildAnimalBody(Engine& e, Species species, const Vec3& position, float yawDegrees,
                           const std::string& name) {
    if (g_bodies == AnimalBodies::Models) return buildModelBody(e, species, position, yawDegrees, name);
    const Shape& sh = shapeOf(species);
    const SpeciesMeshes& m = meshesOf(species);
    AnimalBody b;

    GameObject& root = animalRoot(e, species, position, yawDegrees, name);
    b.root = &root;

    auto part = [&](const char* partName, Transform& parent, const Vec3& local) -> GameObject& {
        return animalPart(e, partName, parent, local);
    };
    GameObject& model = part("Model", root.transform(), Vec3(0.f));
    // A layer between the model and the moving parts. The pose lifts, pitches and rolls this
    // object, so the root that carries the collider and the navigation stays where the agent put
    // it.
    GameObject& rig = part("Rig", model.transform(), Vec3(0.f));
    part("Body", rig.transform(), Vec3(0.f)).addComponent<render::MeshRenderer>(m.body, m.material);
    GameObject& head = part("Head", rig.transform(), sh.neck);
    head.addComponent<render::MeshRenderer>(m.head, m.material);
    // At the trunk's back face, three tenths of its height above the centre: for the deer y = 1.15
    // and z = -0.625.
    GameObject& tail = part("Tail", rig.transform(),
                            {0.f, sh.bodyY + sh.bodySize.y * 0.3f, -sh.bodySize.z * 0.5f});
    tail.addComponent<render::MeshRenderer>(m.tail, m.material);
    static const char* const kLegNames[4] = {"Leg[0]", "Leg[1]", "Leg[2]", "Leg[3]"};
    for (int i = 0; i < 4; ++i) {
        // This numbering (even on -x, the first two in front) is what statePose assumes when it
        // pairs the legs; change one and the other must follow.
        const float x = (i % 2 == 0) ? -sh.hipX : sh.hipX;
        const float z = i < 2 ? sh.hipZ : -sh.hipZ;
        GameObject& leg = part(kLegNames[i], rig.transform(), {x, sh.legLength, z});
        leg.addComponent<render::MeshRenderer>(m.leg, m.material);
        b.legs[i] = &leg;
    }
    b.model = &model;
    b.rig = &rig;
    b.head = &head;
    b.tail = &tail;

    // The pose hook reads the parts through handles: a part destroyed on its
    // own is left alone.
    Animator& anim = model.addComponent<Animator>(animalController(species));
    struct Parts {
        Ref<GameObject> rig, head, tail, legs[4];
    } parts{&rig, &head, &tail, {b.legs[0], b.legs[1], b.legs[2], b.legs[3]}};
    anim.setPoseHook([species, parts](const AnimatorPose& pose) {
        const AnimalPose p = animalPose(species, pose);
        if (GameObject* r = parts.rig) {
            // The lift replaces the local position instead of adding to it, so repeated poses do
            // not drift. The rotation turns about the rig's origin, at ground level.
            r->transform().setLocalPosition({0.f, p.bodyLift, 0.f});
            r->transform().setLocalEulerAngles({p.bodyPitch, 0.f, p.bodyRoll});
        }
        if (GameObject* h = parts.head) h->transform().setLocalEulerAngles({p.headPitch, 0.f, 0.f});
        if (GameObject* tl = parts.tail) tl->transform().setLocalEulerAngles({0.f, p.tailYaw, 0.f});
        for (int i = 0; i < 4; ++i)
            if (GameObject* l = parts.legs[i]) l->transform().setLocalEulerAngles({p.legPitch[i], 0.f, 0.f});
    });
    b.animator = &anim;

    // The collider's height: the neck's plus an allowance for the head, 1.15 + 0.7 = 1.85 for the
    // deer and 0.7 + 0.3 = 1.0 for the wolf.
    const float top = sh.neck.y + (species == Species::Deer  ? 0.7f
                                   : species == Species::Elk ? 0.9f
                                   : species == Species::Hare ? 0.15f
                                                              : 0.3f);
    // Centred at half its height, so the box reaches from the ground to the top. It is moved
    // forward by 0.12 to take in more of the head: the deer's runs from z = -0.68 to 0.92.
    addAnimalComponents(e, species, root, {sh.bodySize.x + 0.1f, top, sh.bodySize.z + 0.35f},
                        {0.f, top * 0.5f, 0.12f});
    return b;
}

namespace {

// Shared by both kinds of body, so an animal fights and moves by the same numbers whichever way it
// is drawn; only the collider's box differs.
void addAnimalComponents(Engine& e, Species species, GameObject& root, const Vec3& boxSize,
                         const Vec3& boxCenter) {
    const SpeciesTuning& t = tuning(species);
    BoxCollider& body = root.addComponent<BoxCollider>();
    body.setSize(boxSize);
    body.setCenter(boxCenter);

    NavAgent& nav = root.addComponent<NavAgent>();
    nav.radius = t.navRadius;
    // Follows the collider, so it differs between a model body and a box body of the same species.
    nav.height = boxSize.y;
    nav.speed = t.runSpeed;
    nav.angularSpeed = 360.f;
    // A chase runs to the prey's own position, and the attack loop only halts
    // it between passes: without a gap the animal ends up inside the player's
    // body, where its strike's ray starts and so never hits.
    nav.stoppingDistance = 0.5f * t.shootRange;

    DamageReceiver& hp = root.addComponent<DamageReceiver>();
    hp.hitPoints = t.hitPoints;

    NpcWeapon& weapon = root.addComponent<NpcWeapon>();
    weapon.damage = t.strikeDamage;
    weapon.range = t.strikeReach;
    // The first animal of a species makes all of that species' sounds here, so it takes longer to
    // build than the next one.
    weapon.strikeSound = speciesSounds(e, species).strike;
}

}  // namespace

// Sets what the base agent holds, which makes it usable for an agent that is not an AI; tuneAnimal
// calls it first and then adds the AI's own settings.
void applyKitTuning(NpcAgent& agent, Species species, const AnimalBody& body) {
    const SpeciesTuning& t = tuning(species);
    agent.factionNum = t.factionNum;
    agent.walkSpeed = t.walkSpeed;
    agent.runSpeed = t.runSpeed;
    agent.shootRange = t.shootRange;
    agent.attackRange = t.attackRange;
    agent.eyeHeight = t.eyeHeight;
    agent.pickNextDestDist = t.pickNextDestDist;
    // The model object is where both builders put the Animator, not the root.
    agent.objectWithAnims = body.model;
}

}  // namespace tq::content
