#pragma once
// A light on its object: directional (the sun, shining along the object's
// forward axis) or a point light at the object's position. The renderer
// lights with the first active directional light and with up to
// RenderSettings::pixelLightCount point lights, the ones nearest the camera.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace tq::render {

enum class LightType { Directional, Point };

class Light : public Component {
  public:
    LightType type = LightType::Directional;
    Vec3 color{1.f, 0.96f, 0.88f};
    float intensity = 1.f;  // multiplies colour
    float range = 10.f;     // point lights: metres to where their light ends
};

}  // namespace tq::render
