#pragma once
// Pieces the herd benchmarks build their scenes from.

#include <memory>
#include <string>

#include "platform/anim/animator_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"

namespace tq::bench {

// The animals' locomotion parameters, standing in Idle.
inline std::shared_ptr<const AnimatorController> locomotion() {
    auto c = std::make_shared<AnimatorController>("animal");
    for (const char* p : {"Idle", "Walk", "Run", "Attacking", "Dead"}) c->parameter(p);
    c->state("Idle", 1.f);
    return c;
}

// A static box on `layer`: ground, walls, cover.
inline void solid(Engine& e, const std::string& name, const Vec3& centre, const Vec3& size,
                  int layer) {
    GameObject& o = e.createObject(name);
    o.setLayer(layer);
    o.transform().setPosition(centre);
    auto& c = o.addComponent<BoxCollider>();
    c.setSize(size);
    c.setStatic(true);
}

}  // namespace tq::bench
