#include "content/hunt_target.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/weapon_rack.h"
#include "platform/physics/collider.h"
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
    Vec3 e = transform().eulerAngles();
    transform().setEulerAngles({3.f * static_cast<float>(std::sin(phase_)), e.y, 0.f});
}

NpcAgent& makeHuntTarget(Engine& e, const Vec3& position, float yaw, float hitPoints) {
    // One batch: nothing comes to life before every field is set.
    Engine::Batch batch(e);
    GameObject& o = e.createObject("Deer");
    o.setLayer(kit::kNpcLayer);
    o.setTag(kit::kFleshTag);
    o.transform().setPosition(position);
    o.transform().setEulerAngles({0.f, yaw, 0.f});
    o.addComponent<render::MeshRenderer>(deerMesh(), render::Material::lit(Vec4(1.f)));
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
