#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_system.h"

namespace tq::ui {

float Canvas::scaleFor(int width, int height) const {
    if (width <= 0 || height <= 0 || referenceResolution.x <= 0.f || referenceResolution.y <= 0.f)
        return 1.f;
    const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    const float lw = std::log2(static_cast<float>(width) / referenceResolution.x);
    const float lh = std::log2(static_cast<float>(height) / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * m);
}

void Canvas::onCreate() { UiSystem::of(engine()); }

}  // namespace tq::ui
