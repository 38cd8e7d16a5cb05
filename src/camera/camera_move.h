#pragma once
// A travelling camera: moves in a straight line towards CameraPosition at
// walkSpeed while turning to face it, and stays there once it arrives.
// Levels open with one, travelling while the objective panel is up.

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace tq {

class CameraMove : public Component {
  public:
    // The point travelled to. Required: without it the camera logs once and
    // holds still.
    Ref<GameObject> CameraPosition;
    float walkSpeed = 10.f;  // metres a game second
    // While false the camera does nothing; set when the component is created.
    bool CameraActivation = false;

  protected:
    void onCreate() override;
    void update() override;
};

}  // namespace tq
