/*
 * Builds a slideshow scene that steps through a fixed list of stops, showing one model at a time
 * with the camera fitted to it. The builder loads each distinct model once and stores an entry per
 * stop, so the stop list and the list of shown objects run in parallel and share one index. From
 * then on a single component works from the level clock: it derives the stop index, switches the
 * visible object, selects the clip, writes the caption and moves the camera. Because the index
 * comes from elapsed time and not from a counter, a long frame skips stops instead of delaying
 * them.
 */
#include "content/model_viewer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "content/widgets.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"
#include "platform/render/renderer.h"
#include "platform/ui/text.h"

namespace tq::content {

namespace {

// Animals come first in the stop order, each with all of kClips, so 6 animals with 7 clips take
// stops 0 to 41 and the props follow from 42. The clip names also serve as the controller's state
// and parameter names.
const char* const kAnimals[] = {"deer", "elk", "hare", "wolf", "boar", "bear"};
const char* const kClips[] = {"Idle", "Graze", "Walk", "Run", "Attack", "Dead", "Flinch"};
const char* const kProps[] = {
    "weapon_pistol", "weapon_knife", "weapon_mp5", "weapon_pump_shotgun", "weapon_double_shotgun",
    "weapon_ak47", "weapon_m4", "weapon_hunting_rifle", "weapon_sniper", "hands",
    "tree_pine", "tree_pine_lod", "tree_birch", "tree_birch_lod", "tree_pine_snow",
    "tree_pine_snow_lod", "tree_dead_pine", "tree_dead_pine_lod", "rock_a", "rock_b", "rock_c",
    "bush_a", "bush_b"};

struct Stop {
    std::string model;
    std::string clip;  // empty for a model without clips
};

// Keeps all stops of one model next to each other. buildModelViewer relies on this, since it only
// compares a stop's model with the one before.
std::vector<Stop> stops() {
    std::vector<Stop> out;
    for (const char* a : kAnimals)
        for (const char* c : kClips) out.push_back({a, c});
    for (const char* p : kProps) out.push_back({p, {}});
    return out;
}

// One state per clip, reached from any other by its own parameter; the
// one-shot clips repeat so a stop shows them more than once, but a fall stays.
std::shared_ptr<const AnimatorController> viewerController() {
    // Made on the first call and then shared by every animal's Animator, so nothing specific to
    // one animal may go in here.
    static std::shared_ptr<const AnimatorController> made = [] {
        auto c = std::make_shared<AnimatorController>("ModelViewer");
        for (const char* clip : kClips) c->parameter(clip, std::string_view(clip) == "Idle");
        for (const char* clip : kClips) c->state(clip, 1.f, std::string_view(clip) != "Dead");
        // The blend time is 0, so a clip change is a cut and no pose of the previous stop leaks
        // into the next.
        for (const char* clip : kClips) c->transitionFromAny(clip, {{clip, true}}, 0.f);
        return c;
    }();
    return made;
}

class ModelViewer : public Component {
  public:
    struct Shown {
        // Seven stops of one animal hold the same object and animator here. The animator stays
        // null for models without a skeleton.
        Ref<GameObject> object;
        Ref<Animator> animator;
        render::Bounds bounds;
    };
    std::vector<Stop> list;
    std::vector<Shown> shown;  // per stop
    Ref<GameObject> camera;
    Ref<ui::Text> caption;

  protected:
    void update() override {
        // With 2 seconds a stop, 85 s gives stop 42, the first prop. The list has 65 stops, so at
        // 130 s the remainder is 0 and the show starts over.
        const auto at = static_cast<std::size_t>(time().timeSinceLevelLoad / kModelViewerStopSeconds);
        const std::size_t i = at % list.size();
        // The rest runs once per stop, on the frame where the index changes.
        if (i == current_) return;
        current_ = i;
        // A model has a stop per clip: hide the others, then show this one.
        for (std::size_t k = 0; k < shown.size(); ++k)
            if (GameObject* o = shown[k].object; o && o != shown[i].object.get()) o->setActive(false);
        if (GameObject* o = shown[i].object) o->setActive(true);
        const Stop& s = list[i];
        // Exactly one clip parameter ends up true. Leaving an older one set would let two
        // transitions from any state compete.
        if (Animator* a = shown[i].animator)
            for (const char* clip : kClips) a->setBool(clip, s.clip == clip);
        if (caption) caption->text = s.clip.empty() ? s.model : s.model + "  " + s.clip;
        frame(shown[i].bounds);
    }

  private:
    // Three quarters from the front-left, far enough to hold the whole box.
    void frame(const render::Bounds& b) {
        GameObject* cam = camera;
        if (!cam) return;
        const Vec3 centre = b.center();
        // The longest side sets the distance: a box 2 units long is viewed from 2.3 units away.
        // The floor of 0.2 keeps the camera at least 0.41 from the centre of a tiny model, well
        // beyond the near plane of 0.05.
        const float size = std::max({b.size().x, b.size().y, b.size().z, 0.2f});
        const Vec3 from = glm::normalize(Vec3(-0.9f, 0.45f, 1.1f));
        cam->transform().setPosition(centre + from * (size * 1.05f + 0.2f));
        cam->transform().lookAt(centre);
    }
    // Starts at a value no stop can have, so the first update always shows something.
    std::size_t current_ = static_cast<std::size_t>(-1);
};

void buildModelViewer(Engine& e) {
    // Shadow settings are skipped when the engine has no renderer service.
    if (auto* r = e.service<render::Renderer>()) {
        r->settings().shadows = true;
        r->settings().shadowDistance = 12.f;
    }
    GameObject& ground = e.createObject("Ground");
    ground.addComponent<render::MeshRenderer>(render::meshes::plane(60.f, 60.f, 6),
                                              render::Material::lit(Vec4(0.40f, 0.55f, 0.30f, 1.f)));
    GameObject& sun = e.createObject("Directional Light");
    sun.transform().setEulerAngles(Vec3(50.f, 30.f, 0.f));
    sun.addComponent<render::Light>();
    GameObject& cam = e.createObject("Main Camera");
    cam.setTag("MainCamera");
    auto& camera = cam.addComponent<render::Camera>();
    camera.nearClipPlane = 0.05f;

    GameObject& viewerObject = e.createObject("ModelViewer");
    auto& viewer = viewerObject.addComponent<ModelViewer>();
    viewer.list = stops();
    viewer.camera = &cam;
    // A model is made once and shown for each of its stops.
    std::string last;
    ModelViewer::Shown made;
    for (const Stop& s : viewer.list) {
        if (s.model != last) {
            last = s.model;
            auto model = render::model(s.model, e.log());
            GameObject& holder = e.createObject(s.model);
            // Weapons and hands hang round their grip: stand every model on the lawn.
            const float lift = std::max(0.f, -model->bounds.min.y) + (model->skinned() ? 0.f : 0.02f);
            holder.transform().setPosition(Vec3(0.f, lift, 0.f));
            // The bounds move up with the holder, since frame() reads them as world positions. A
            // prop reaching down to -0.3 is lifted by 0.32 and its box then starts at 0.02.
            render::Bounds seen = model->bounds;
            seen.min.y += lift;
            seen.max.y += lift;
            made = {&holder, nullptr, seen};
            std::shared_ptr<const std::vector<Mat4>> joints;
            if (model->skinned()) {
                auto& anim = holder.addComponent<Animator>(viewerController());
                // These pointers share ownership of the whole model while pointing at its members,
                // so the skeleton and clips live as long as the animator holds them.
                anim.setClips(std::shared_ptr<const anim::Skeleton>(model, &model->skeleton),
                              std::shared_ptr<const std::vector<anim::Clip>>(model, &model->clips),
                              model->file);
                made.animator = &anim;
                joints = anim.skinMatrices();
            }
            for (const render::ModelPart& part : model->parts) {
                auto& r = e.createObject("Part", &holder.transform())
                              .addComponent<render::MeshRenderer>(part.mesh, part.material);
                // All parts of an animal follow the same joint matrices; for a model without a
                // skeleton this stays null.
                r.jointMatrices = joints;
            }
            // Everything starts hidden, and the first update turns on the model of its stop.
            holder.setActive(false);
        }
        viewer.shown.push_back(made);
    }
    GameObject& canvas = widgets::canvas(e, "Canvas");
    viewer.caption = &widgets::label(e, "Caption", canvas, "", 30.f, Vec2(0.5f, 1.f),
                                     Vec2(900.f, 60.f), Vec2(0.f, -40.f));
}

}  // namespace

// Works without an engine or a built scene, as the list depends only on the name tables above.
std::vector<std::string> modelViewerStops() {
    std::vector<std::string> out;
    for (const Stop& s : stops()) out.push_back(s.clip.empty() ? s.model : s.model + " " + s.clip);
    return out;
}

void registerModelViewer(Engine& engine) {
    engine.registerScene(kModelViewerScene, kModelViewerBuildIndex, buildModelViewer);
}

}  // namespace tq::content
