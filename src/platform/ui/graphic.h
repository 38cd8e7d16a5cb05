#pragma once
// Base of the visible widgets (Image, Text). A graphic draws into the rect of
// its object, laid out by the canvas, and may catch pointers.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/ui/draw_builder.h"
#include "platform/ui/rect.h"

namespace tq::ui {

class Graphic : public Component {
  public:
    Vec4 color{1.f};  // RGBA, multiplies the texture
    // Catches pointers: a raycast target blocks whatever lies beneath it.
    bool raycastTarget = true;

    // Adds this widget's triangles. `pixels` is its rect on the screen,
    // `scale` the screen pixels per canvas unit, `tint` multiplies `color`
    // (the greyed or pressed look of a button above it).
    virtual void draw(DrawBuilder& out, const Rect& pixels, float scale, const Vec4& tint) = 0;
    // True when a draw now would add what the last one added, given the
    // same rect and tint (the widget system watches those): it then keeps
    // the last frame's list. A graphic that cannot tell answers false.
    virtual bool drawsAsBefore() const { return false; }
};

}  // namespace tq::ui
