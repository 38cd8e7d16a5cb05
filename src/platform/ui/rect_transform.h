#pragma once
// Where a widget sits inside its parent: anchors, pivot, size and offset, in
// canvas units (reference pixels of the canvas, origin top-left, y down).
// An object under a canvas without a RectTransform fills its parent.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/ui/rect.h"

namespace tq::ui {

// Common anchor points, as fractions of the parent rect.
namespace anchor {
inline constexpr Vec2 kTopLeft{0.f, 0.f};
inline constexpr Vec2 kTop{0.5f, 0.f};
inline constexpr Vec2 kTopRight{1.f, 0.f};
inline constexpr Vec2 kLeft{0.f, 0.5f};
inline constexpr Vec2 kCenter{0.5f, 0.5f};
inline constexpr Vec2 kRight{1.f, 0.5f};
inline constexpr Vec2 kBottomLeft{0.f, 1.f};
inline constexpr Vec2 kBottom{0.5f, 1.f};
inline constexpr Vec2 kBottomRight{1.f, 1.f};
}  // namespace anchor

class RectTransform : public Component {
  public:
    // Fractions [0, 1] of the parent rect; equal anchors pin a point, apart
    // they stretch with the parent.
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    // Fraction of this rect that sits on the anchor point.
    Vec2 pivot{0.5f};
    // Pivot's offset from the anchor point, canvas units.
    Vec2 anchoredPosition{0.f};
    // Size beyond the anchors' span, canvas units (the size itself when the
    // anchors meet).
    Vec2 sizeDelta{100.f, 100.f};

    // Pins the rect at `at` of the parent with that same point as pivot:
    // place(anchor::kBottomRight, {200, 80}, {-20, -20}) sits 20 units in
    // from the bottom-right corner.
    RectTransform& place(Vec2 at, Vec2 size, Vec2 offset = Vec2(0.f));
    // Stretches over the parent, inset by the given margins (canvas units).
    RectTransform& stretch(float left = 0.f, float top = 0.f, float right = 0.f,
                           float bottom = 0.f);

    // This rect inside `parent` (both canvas units).
    Rect rectIn(const Rect& parent) const;
};

}  // namespace tq::ui
