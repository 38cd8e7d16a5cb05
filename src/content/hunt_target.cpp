#include "content/hunt_target.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/weapon_rack.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace tq::content {

namespace {

std::shared_ptr<render::Mesh> deerMesh() {
    static std::shared_ptr<render::Mesh> mesh = [] {
        auto m = std::make_shared<render::Mesh>();
        const Vec4 coat(0.55f, 0.38f, 0.22f, 1.f), belly(0.78f, 0.66f, 0.50f, 1.f),
            hoof(0.18f, 0.14f, 0.10f, 1.f);
        auto at = [](Vec3 p) { return glm::translate(Mat4(1.f), p); };
        m->append(*render::meshes::box(Vec3(0.5f, 0.5f, 1.3f)), at({0.f, 1.0f, 0.f}), coat);
        m->append(*render::meshes::box(Vec3(0.44f, 0.12f, 1.1f)), at({0.f, 0.74f, 0.f}), belly);
        for (float x : {-0.17f, 0.17f})
            for (float z : {-0.5f, 0.5f})
                m->append(*render::meshes::box(Vec3(0.1f, 0.8f, 0.1f)), at({x, 0.4f, z}), coat);
        for (float x : {-0.17f, 0.17f})
            for (float z : {-0.5f, 0.5f})
                m->append(*render::meshes::box(Vec3(0.12f, 0.08f, 0.12f)), at({x, 0.04f, z}), hoof);
        m->append(*render::meshes::box(Vec3(0.18f, 0.6f, 0.2f)),
                  at({0.f, 1.4f, 0.62f}) * glm::rotate(Mat4(1.f), 0.5f, Vec3(1, 0, 0)), coat);
        m->append(*render::meshes::box(Vec3(0.22f, 0.22f, 0.4f)), at({0.f, 1.72f, 0.85f}), coat);
        for (float x : {-0.12f, 0.12f})
            m->append(*render::meshes::cone(0.03f, 0.35f, 4), at({x, 1.9f, 0.8f}), hoof);
        return m;
    }();
    return mesh;
}

}  // namespace

// The cameras of this frame, each with how far away the sway still moves the
// head (1.9 m up, 3 degrees: 0.1 m either way) by a pixel of its picture.
class SwayViewers {
  public:
    explicit SwayViewers(Engine& e) : engine_(e) {}

    static SwayViewers& of(Engine& e) { return systemOf<SwayViewers>(e); }

    // True when some camera would show a sway at `p`, or there is no camera
    // to judge by.
    bool shows(const Vec3& p) {
        refresh();
        if (views_.empty()) return true;
        for (const View& v : views_)
            if (glm::dot(p - v.at, p - v.at) <= v.reachSquared) return true;
        return false;
    }

  private:
    struct View {
        Vec3 at;
        float reachSquared;
    };
    static constexpr float kHeadTravel = 0.1f;  // metres

    void refresh() {
        const std::uint64_t frame = engine_.time().frameCount;
        if (frame == frame_) return;
        frame_ = frame;
        views_.clear();
        for (render::Camera* c : render::Camera::allCameras(engine_)) {
            float reach = std::numeric_limits<float>::max();
            if (!c->orthographic) {
                // A pixel at distance d spans 2 d tan(fov / 2) / height.
                float t = std::tan(glm::radians(std::clamp(c->fieldOfView, 1.f, 179.f)) * 0.5f);
                reach = std::min(kHeadTravel * static_cast<float>(c->pixelHeight()) / (2.f * t),
                                 c->farClipPlane);
            }
            views_.push_back({c->transform().position(),
                              reach < 1e18f ? reach * reach : std::numeric_limits<float>::max()});
        }
    }

    Engine& engine_;
    std::uint64_t frame_ = ~std::uint64_t{0};
    std::vector<View> views_;
};

void HuntTarget::update() {
    auto* receiver = DamageReceiverComponent.get();
    if (receiver && receiver->dead) {
        // Lie down on the side over half a second, then stay; the body no
        // longer stops shots meant for the animals behind it.
        if (fallen_ == 0.f)
            if (auto* body = gameObject().getComponent<BoxCollider>()) body->setEnabled(false);
        if (fallen_ < 1.f) {
            const float before = fallen_;
            fallen_ = std::min(1.f, fallen_ + time().deltaTime * 2.f);
            Vec3 e = transform().eulerAngles();
            transform().setEulerAngles({e.x, e.y, 90.f * fallen_});
            // Lying on its side, the body rests on the ground instead of in it.
            transform().translate({0.f, 0.3f * (fallen_ - before), 0.f});
        }
        return;
    }
    if (phase_ < 0.0) phase_ = random().range(0.f, 6.f);
    // A slow sway while grazing, so a still target still reads as alive.
    phase_ += time().deltaTime * grazeSpeed;
    // Where no camera would show it, the pose (and with it the body, which
    // then costs physics nothing) keeps still.
    if (!viewers_) viewers_ = &SwayViewers::of(engine());
    if (!viewers_->shows(transform().position())) return;
    // The heading is read back only when something else turned the animal.
    Quat now = transform().rotation();
    if (!swaying_ || now != swayPose_) {
        heading_ = math::angleAxis(math::eulerAngles(now).y, math::kUp);
        swaying_ = true;
    }
    transform().setRotation(heading_ *
                            math::angleAxis(3.f * static_cast<float>(std::sin(phase_)), math::kRight));
    swayPose_ = transform().rotation();
}

namespace {
// One for every standing target, as the species share one each: nothing tints
// a single deer, and shared materials let the herd draw as one call.
const std::shared_ptr<render::Material>& deerMaterial() {
    static const std::shared_ptr<render::Material> material = render::Material::lit(Vec4(1.f));
    return material;
}
}  // namespace

NpcAgent& makeHuntTarget(Engine& e, const Vec3& position, float yaw, float hitPoints) {
    // One batch: nothing comes to life before every field is set.
    Engine::Batch batch(e);
    GameObject& o = e.createObject("Deer");
    o.setLayer(kit::kNpcLayer);
    o.setTag(kit::kFleshTag);
    o.transform().setPosition(position);
    o.transform().setEulerAngles({0.f, yaw, 0.f});
    o.addComponent<render::MeshRenderer>(deerMesh(), deerMaterial());
    BoxCollider& body = o.addComponent<BoxCollider>();
    body.setSize({0.6f, 1.9f, 1.6f});
    body.setCenter({0.f, 0.95f, 0.1f});
    DamageReceiver& hp = o.addComponent<DamageReceiver>();
    hp.hitPoints = hitPoints;
    HuntTarget& agent = o.addComponent<HuntTarget>();
    agent.standWatch = true;
    agent.walkOnPatrol = false;
    agent.factionNum = 2;
    return agent;
}

}  // namespace tq::content
