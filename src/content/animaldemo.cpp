/*
 * Registers a scene that lays out animals in a grid, one row per species and one column per
 * animator state, with ground, a light and a camera facing them. The builder stores a state name
 * in a small component on each root. When that component starts, it sets the animator's
 * parameters, so the controller's own transitions bring the animal into the state.
 */
#include "content/animaldemo.h"

#include <string>

#include "content/animals.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace tq::content {

namespace {

// Holds one animator state by its parameters, as the agent would set them.
class PoseHolder : public Component {
  public:
    std::string state;

  protected:
    void onStart() override {
        auto* anim = gameObject().getComponentInChildren<Animator>();
        if (!anim) return;
        // All five are written, not just the wanted one: the controller starts with Idle true,
        // which would otherwise stay set beside it.
        for (const char* p : {"Idle", "Walk", "Run", "Attacking", "Dead"})
            anim->setBool(p, state == p);
    }
};

}  // namespace

void registerAnimalDemo(Engine& engine) {
    engine.registerScene(kAnimalDemoScene, kAnimalDemoBuildIndex, [](Engine& e) {
        GameObject& ground = e.createObject("Ground");
        ground.addComponent<render::MeshRenderer>(render::meshes::plane(40.f, 40.f),
                                                  render::Material::lit(Vec4(0.36f, 0.52f, 0.25f, 1.f)));
        const char* const states[] = {"Idle", "Walk", "Run", "Attacking", "Dead"};
        const Species species[] = {Species::Deer, Species::Wolf, Species::Boar};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 5; ++col) {
                // Columns run from x = -4.4 to 4.4 in steps of 2.2, centred on the camera's axis;
                // rows stand at z = 0, 3 and 6.
                const Vec3 at(static_cast<float>(col - 2) * 2.2f, 0.f, static_cast<float>(row) * 3.f);
                AnimalBody body = buildAnimalBody(e, species[row], at, 120.f,
                                                  std::string(tuning(species[row]).name) + "-" + states[col]);
                body.root->addComponent<PoseHolder>().state = states[col];
            }
        GameObject& sun = e.createObject("Directional Light");
        sun.transform().setEulerAngles(Vec3(50.f, -40.f, 0.f));
        sun.addComponent<render::Light>();
        GameObject& cam = e.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition(Vec3(0.f, 5.5f, -6.5f));
        cam.transform().lookAt(Vec3(0.f, 0.3f, 3.2f));
        cam.addComponent<render::Camera>();
    });
}

}  // namespace tq::content
