#include "camera/binoculars.h"

#include <algorithm>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/kit/weapon_rack.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"

namespace tq {

void Binoculars::Toggle() {
    raised_ = !raised_;
    showWeapons(!raised_);
    if (!raised_)
        if (render::Camera* cam = camera ? camera.get() : render::Camera::main(engine()))
            cam->fieldOfView = normalFov;
}

void Binoculars::onDisable() {
    if (raised_) Toggle();
}

void Binoculars::showWeapons(bool shown) {
    GameObject* w = weapons;
    if (!w) return;
    for (render::MeshRenderer* r : w->getComponentsInChildren<render::MeshRenderer>(true))
        r->setEnabled(shown);
}

void Binoculars::update() {
    if (input().buttonDown("B") || input().buttonDown("Binoculars")) Toggle();
    if (!raised_) return;
    // Not the wheel: it changes weapons, and the one in hand must stay.
    if (input().buttonDown("=") || input().buttonDown("Keypad +")) zoom += 1.f;
    if (input().buttonDown("-") || input().buttonDown("Keypad -")) zoom -= 1.f;
    zoom = std::clamp(zoom, minZoom, maxZoom);
}

void Binoculars::lateUpdate() {
    render::Camera* cam = camera ? camera.get() : render::Camera::main(engine());
    if (raised_) {
        // The weapon stays in hand, held down: it is not ready while raised.
        if (!rack) rack = engine().findObjectOfType<WeaponRack>();
        if (WeaponRack* r = rack) r->switchTime = time().time;
        if (cam) cam->fieldOfView = normalFov / std::max(zoom, 1.f);
    }
    // The range finder reads on, for the scope's readout too.
    range_ = -1.f;
    const PhysicsWorld* world = engine().service<PhysicsWorld>();
    if (!cam || !world) return;
    RaycastHit hit;
    const Transform& view = cam->transform();
    if (world->raycast(view.position(), view.forward(), hit, rangeLimit, rangeMask,
                       TriggerHits::Ignore))
        range_ = hit.distance;
}

}  // namespace tq
