#pragma once
// Camera add-ons. Skybox: a camera that clears to the sky draws this
// component's material (a Sky-shader material) instead of the scene default.
// FlareLayer: marks a camera that draws lens flares; the renderer draws
// none, the marker only keeps camera set-ups complete.

#include <memory>

#include "platform/engine/component.h"
#include "platform/render/material.h"

namespace tq::render {

class Skybox : public Component {
  public:
    std::shared_ptr<Material> material;
};

class FlareLayer : public Component {};

}  // namespace tq::render
