#pragma once
// An axis-aligned rectangle on the screen or canvas: origin top-left, y down.

#include "platform/engine/math.h"

namespace tq::ui {

struct Rect {
    Vec2 min{0.f};
    Vec2 size{0.f};

    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    // Edges included on the top-left, excluded on the bottom-right, so that
    // two rects that share an edge never both contain a point.
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y;
    }
    Rect scaled(float s) const { return {min * s, size * s}; }
    bool operator==(const Rect&) const = default;
};

}  // namespace tq::ui
