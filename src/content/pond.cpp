#include "content/pond.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "camera/reflection.h"
#include "platform/engine/engine.h"
#include "platform/kit/water_zone.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"

namespace tq::content {

namespace {
// Never in a reflection, its own included.
constexpr int kWaterLayer = 4;
// The surface sits this far below the meadow, so the banks hide its rim.
constexpr float kSurfaceDrop = 0.15f;

// A flat disc facing +y, `segments` around.
std::shared_ptr<render::Mesh> disc(float radius, int segments) {
    auto m = std::make_shared<render::Mesh>();
    for (int i = 0; i < segments; ++i) {
        const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 =
            glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
        // Clockwise seen from above: the triangle faces up.
        m->addTriangle(Vec3(0.f), Vec3(std::cos(a1), 0.f, std::sin(a1)) * radius,
                       Vec3(std::cos(a0), 0.f, std::sin(a0)) * radius);
    }
    m->recalculateBounds();
    return m;
}
}  // namespace

float pondBasin(const PondShape& pond, float x, float z) {
    const float d = std::hypot(x - pond.centre.x, z - pond.centre.z);
    return (pond.depth + kSurfaceDrop) *
           (1.f - glm::smoothstep(pond.radius * 0.6f, pond.radius * 1.15f, d));
}

void buildPond(Engine& e, const PondShape& pond) {
    GameObject& water = e.createObject("Pond");
    water.setLayer(kWaterLayer);
    water.transform().setPosition(pond.centre - Vec3(0.f, kSurfaceDrop, 0.f));
    // A little wider than the open water: the rim runs under the banks.
    auto material = render::Material::water(Vec4(0.08f, 0.17f, 0.17f, 1.f));
    water.addComponent<render::MeshRenderer>(disc(pond.radius * 1.1f, 32), material).castShadows =
        false;
    // A reflection texture no taller than the screen: small screens (and
    // the software renderer's small test windows) keep the cheap one.
    Reflection& mirror = water.addComponent<Reflection>();
    const auto* renderer = e.service<render::Renderer>();
    mirror.reflectionQuality = renderer && renderer->screenHeight() >= 512
                                   ? Reflection::ReflectionQuality::Medium
                                   : Reflection::ReflectionQuality::Low;

    // Wading and the underwater view: the square inside the open water.
    BoxCollider& volume = water.addComponent<BoxCollider>();
    const float side = pond.radius * 1.41f;
    volume.setSize({side, pond.depth, side});
    volume.setCenter({0.f, -pond.depth * 0.5f, 0.f});
    water.addComponent<WaterZone>();
}

}  // namespace tq::content
