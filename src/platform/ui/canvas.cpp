/*
 * Computes a canvas's scale and answers which canvas an object belongs to and which modal one
 * covers it.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/ui_system.h"

namespace tq::ui {

float Canvas::scaleFor(int width, int height) const {
    if (width <= 0 || height <= 0 || referenceResolution.x <= 0.f || referenceResolution.y <= 0.f)
        return 1.f;
    const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    const float lw = std::log2(static_cast<float>(width) / referenceResolution.x);
    const float lh = std::log2(static_cast<float>(height) / referenceResolution.y);
    // Blends in logarithms, so doubling and halving cancel out. For reference 1280x720, screen
    // 2560x720 and match 0.5, the logs are 1 and 0, giving 2^0.5, about 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

void Canvas::onCreate() { UiSystem::of(engine()); }

const Canvas* Canvas::of(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (const auto* c = t->gameObject().getComponent<Canvas>()) return c;
    return nullptr;
}

const Canvas* Canvas::coveringModal(const GameObject& object) {
    const Canvas* mine = of(object);
    const Canvas* best = nullptr;
    for (const Canvas* c : object.engine().findObjectsOfType<Canvas>()) {
        if (!c->modal || c == mine || !c->isActiveAndEnabled()) continue;
        // An equal sort order does not cover. An object outside any canvas skips this test, so any
        // active modal covers it.
        if (mine && c->sortOrder <= mine->sortOrder) continue;
        if (!best || c->sortOrder > best->sortOrder) best = c;
    }
    return best;
}

}  // namespace tq::ui
