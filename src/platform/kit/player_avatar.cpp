/*
 * Shows or hides the figure and fits it to the body. Each late update reads the look controller's
 * view flag and the capsule's current height, while show() remembers the last state so that
 * renderers are touched only on a change.
 */
#include "platform/kit/player_avatar.h"

#include "platform/engine/engine.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"

namespace tq {

void PlayerAvatar::onStart() {
    if (!avatarObj)
        if (Transform* t = transform().find("Avatar")) avatarObj = &t->gameObject();
    if (!motor) motor = gameObject().getComponent<PlayerMotor>();
    // First person to begin with: the figure would fill the view.
    visible_ = true;
    // The flag was just set to true so that this call gets past show()'s early return and really
    // disables the renderers.
    show(false);
}

void PlayerAvatar::lateUpdate() {
    const LookController* look = lookController.get();
    show(look && look->thirdPerson);
    // Squash the figure to the body's stance, feet on the ground.
    GameObject* figure = avatarObj.get();
    const PlayerMotor* body = motor.get();
    if (figure && body && body->bodyCollider && body->standingHeight > 0.f) {
        float h = body->bodyCollider->height();
        // A 1.2 m capsule on a 1.8 m body gives a scale of 0.667 and a centre at 0.6 m.
        float k = h / body->standingHeight;
        figure->transform().setLocalScale(Vec3(1.f, k, 1.f));
        figure->transform().setLocalPosition(Vec3(0.f, h * 0.5f, 0.f));
    }
}

void PlayerAvatar::show(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (GameObject* figure = avatarObj.get())
        for (render::MeshRenderer* r : figure->getComponentsInChildren<render::MeshRenderer>(true))
            r->setEnabled(visible);
}

}  // namespace tq
