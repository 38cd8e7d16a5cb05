/*
 * Builds a scene in which a herd of twelve walks back and forth between two pastures on opposite
 * sides of a wall. The scene callback sets the navigation agent size, then adds ground and
 * obstacles, the deer, and finally light and camera. Each deer runs its own endless sequence,
 * which gives its NavAgent a goal and flips two Animator flags; the agent moves the body, while a
 * pose hook moves only the child model. The agent size appears both in the bake settings and on
 * each deer, and the two must agree.
 */
#include "content/navdemo.h"

#include <cmath>
#include <memory>
#include <string>

#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/heightmap.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"

namespace tq::content {

namespace {

using render::Material;
using render::MeshRenderer;

constexpr int kDeer = 12;
constexpr int kAnimalLayer = 11;
const Vec3 kPastures[2] = {Vec3(-16.f, 0.f, 0.f), Vec3(16.f, 0.f, 0.f)};

// Heights stay within 0.6 of zero; at x = 16, z = 0 the ground is about 0.41 high.
float meadow(float x, float z) { return 0.6f * std::sin(x * 0.15f) * std::cos(z * 0.12f); }

std::shared_ptr<AnimatorController> deerController() {
    auto c = std::make_shared<AnimatorController>("Deer");
    c->parameter("Idle", true).parameter("Walk");
    // The order matters: the pose hook in buildHerd takes state index 1 to be Walk.
    c->state("Idle", 2.4f).state("Walk", 0.9f);
    // Each transition tests only the flag of the state it leads to, so the walker must keep
    // exactly one of the two true. With both set, the deer would keep switching between the
    // states.
    c->transition("Idle", "Walk", {{"Walk", true}}, 0.2f);
    c->transition("Walk", "Idle", {{"Idle", true}}, 0.3f);
    return c;
}

// Grazes a while, then walks to the other pasture; and back.
class NavDemoWalker : public Component {
  public:
    int pasture = 0;

  protected:
    void onStart() override { startSequence(Graze()); }

  private:
    Sequence Graze() {
        auto* agent = gameObject().getComponent<NavAgent>();
        // The Animator sits on the child model, which buildHerd creates after adding this
        // component, so it is looked up here and not at construction.
        auto* anim = gameObject().getComponentInChildren<Animator>();
        for (;;) {
            co_await wait(random().range(0.5f, 2.5f));
            pasture = 1 - pasture;
            // For pasture 1 this gives x from 12 to 20 and z from -6 to 6, which spreads the herd
            // instead of sending every deer to one point.
            Vec3 goal = kPastures[pasture] +
                        Vec3(random().range(-4.f, 4.f), 0.f, random().range(-6.f, 6.f));
            // A refused goal leads back to the wait at the top with the deer still in Idle. The
            // wait also keeps repeated refusals from spinning the loop without ever yielding.
            if (!agent->setDestination(goal)) continue;
            anim->setBool("Idle", false);
            anim->setBool("Walk", true);
            co_await until([agent] { return !agent->hasPath(); });
            anim->setBool("Walk", false);
            anim->setBool("Idle", true);
        }
    }
};

GameObject& solid(Engine& e, const std::string& name, const Vec3& position, const Vec3& size,
                  const std::shared_ptr<Material>& material) {
    GameObject& o = e.createObject(name);
    o.transform().setPosition(position);
    auto& c = o.addComponent<BoxCollider>();
    // Collider and mesh get the same size, so the deer walk round exactly what is drawn.
    c.setSize(size);
    c.setStatic(true);
    o.addComponent<MeshRenderer>(render::meshes::box(size), material);
    return o;
}

void buildMeadow(Engine& e) {
    // 41 samples 1.5 apart span 60 units, which the origin at -30 centres on zero. Collider and
    // mesh both come from this one heightmap, so the drawn ground matches the solid one.
    auto ground = std::make_shared<Heightmap>(
        Heightmap::fromFunction(41, 41, 1.5f, Vec3(-30.f, 0.f, -30.f), meadow));
    GameObject& terrain = e.createObject("Terrain");
    terrain.addComponent<HeightfieldCollider>(ground);
    terrain.addComponent<MeshRenderer>(render::meshes::terrain(*ground),
                                       Material::lit(Vec4(0.36f, 0.52f, 0.25f, 1.f)));

    auto stone = Material::lit(Vec4(0.55f, 0.53f, 0.50f, 1.f));
    // Covers z from -13 to 9, so the straight line between the pastures is blocked and paths must
    // go round one of its ends.
    solid(e, "Wall", Vec3(0.f, 1.f, -2.f), Vec3(1.2f, 2.5f, 22.f), stone);
    solid(e, "Boulder", Vec3(-8.f, 0.8f, 5.f), Vec3(2.5f, 2.f, 2.5f), stone);
    solid(e, "Boulder", Vec3(8.f, 0.8f, -6.f), Vec3(3.f, 2.f, 2.f), stone);
    solid(e, "Boulder", Vec3(9.f, 0.8f, 7.f), Vec3(2.f, 2.f, 3.f), stone);
}

void buildHerd(Engine& e) {
    auto controller = deerController();
    auto body = render::meshes::capsule(0.35f, 1.2f);
    auto hide = Material::lit(Vec4(0.55f, 0.38f, 0.22f, 1.f));
    for (int i = 0; i < kDeer; ++i) {
        GameObject& deer = e.createObject("Deer[" + std::to_string(i) + "]");
        deer.setLayer(kAnimalLayer);
        int side = i % 2;
        // Even numbers start on the left pasture and odd ones on the right, in rows of three. Deer
        // 7 gets column 0 and row 1, so it stands at x = 14.2, z = 1.
        deer.transform().setPosition(kPastures[side] +
                                     Vec3(static_cast<float>(i / 2 % 3) * 1.8f - 1.8f, 0.f,
                                          static_cast<float>(i / 6) * 2.f - 1.f));
        auto& capsule = deer.addComponent<CapsuleCollider>();
        capsule.setRadius(0.35f);
        capsule.setHeight(1.2f);
        // Half the height, which puts the object's origin at the feet.
        capsule.setCenter(Vec3(0.f, 0.6f, 0.f));
        NavAgent& agent = deer.addComponent<NavAgent>();
        agent.speed = 2.2f;
        // Wider than the body's 0.35, leaving some room between a deer and what it passes.
        agent.radius = 0.45f;
        agent.height = 1.2f;
        deer.addComponent<NavDemoWalker>().pasture = side;

        // The model bobs with its stride while walking, and breathes while idle.
        GameObject& model = e.createObject("Model", &deer.transform());
        model.transform().setLocalPosition(Vec3(0.f, 0.6f, 0.f));
        // Lays the upright capsule down along the deer's forward axis.
        model.transform().setLocalEulerAngles(Vec3(90.f, 0.f, 0.f));
        model.addComponent<MeshRenderer>(body, hide);
        Animator& anim = model.addComponent<Animator>(controller);
        Transform* node = &model.transform();
        anim.setPoseHook([node](const AnimatorPose& p) {
            auto lift = [](int state, float phase) {
                // The absolute value gives two bobs per walk cycle, while idle is one slow rise
                // and fall.
                float wave = std::sin(phase * 6.2831853f);
                return state == 1 ? 0.08f * std::fabs(wave) : 0.015f * wave;
            };
            float y = lift(p.stateIndex, p.phase);
            // A negative previous index means no blend is running. Halfway from Idle to Walk, with
            // both phases at 0.25, the lift is 0.08 * 0.5 + 0.015 * 0.5 = 0.0475.
            if (p.previousIndex >= 0)
                y = y * p.weight + lift(p.previousIndex, p.previousPhase) * (1.f - p.weight);
            node->setLocalPosition(Vec3(0.f, 0.6f + y, 0.f));
        });
    }
}

void buildView(Engine& e) {
    GameObject& sun = e.createObject("Directional Light");
    sun.transform().setEulerAngles(Vec3(45.f, -30.f, 0.f));
    sun.addComponent<render::Light>();
    GameObject& cam = e.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition(Vec3(0.f, 26.f, -30.f));
    // Must follow setPosition, because the direction is worked out from where the camera stands.
    cam.transform().lookAt(Vec3(0.f, 0.f, 0.f));
    cam.addComponent<render::Camera>();
}

}  // namespace

void registerNavDemo(Engine& engine) {
    engine.registerScene(kNavDemoScene, kNavDemoBuildIndex, [](Engine& e) {
        NavBakeSettings s;
        s.agentRadius = 0.45f;
        s.agentHeight = 1.2f;
        NavWorld::of(e).setSettings(s);
        buildMeadow(e);
        buildHerd(e);
        buildView(e);
    });
}

}  // namespace tq::content
