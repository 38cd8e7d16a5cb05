#pragma once
// The animation step: advances every active animator once a frame.

#include <vector>

#include "platform/engine/system.h"
#include "platform/engine/ref.h"

namespace tq {

class Animator;

class AnimatorSystem : public System {
  public:
    // The engine's animation step: created, provided and added as a system
    // (order 200) on first use.
    static AnimatorSystem& of(Engine& engine);
    static constexpr int kSystemOrder = systemOrder::kAnimation;

    void simulate(Engine& engine) override;
    std::size_t animatorCount() const { return animators_.size(); }

  private:
    friend class Animator;
    void add(Animator& a);
    void remove(Animator& a);
    std::vector<Ref<Animator>> animators_;  // enabling order
    std::vector<Ref<Animator>> now_;        // this step's copy
};

}  // namespace tq
