#pragma once
// The player's body as others see it: a simple figure shown while the
// camera is in third person and hidden in first person, squashed to the
// stance height. It holds what the camera copies from it (the figure's
// object, whether the orbit must never idle) and the time of the last view
// switch, which the camera writes.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {

class GameObject;
class LookController;
class PlayerMotor;

class PlayerAvatar : public Component {
public:
    Ref<GameObject> avatarObj;          // the figure (a child with a mesh renderer)
    Ref<LookController> lookController; // its third-person flag shows the figure
    Ref<PlayerMotor> motor;
    bool constantLooking = false;       // the third-person view never orbits on its own
    double viewSwitchTime = 0.0;        // game time of the last return to first person

    bool visible() const { return visible_; }

protected:
    void onStart() override;
    void lateUpdate() override;

private:
    void show(bool visible);
    bool visible_ = true;
};

}  // namespace tq
