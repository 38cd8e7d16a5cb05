/*
 * Works out a widget's rectangle from its anchors, with setters for pinned and stretched layouts.
 */
#include "platform/ui/rect_transform.h"

namespace tq::ui {

RectTransform& RectTransform::place(Vec2 at, Vec2 size, Vec2 offset) {
    anchorMin = anchorMax = pivot = at;
    sizeDelta = size;
    anchoredPosition = offset;
    return *this;
}

RectTransform& RectTransform::stretch(float left, float top, float right, float bottom) {
    anchorMin = Vec2(0.f);
    anchorMax = Vec2(1.f);
    pivot = Vec2(0.5f);
    // Margins of 10 left and 30 right give -40 here and an offset of -10, so a 100-wide parent
    // yields 10 to 70.
    sizeDelta = Vec2(-(left + right), -(top + bottom));
    anchoredPosition = Vec2((left - right) * 0.5f, (top - bottom) * 0.5f);
    return *this;
}

Rect RectTransform::rectIn(const Rect& parent) const {
    const Vec2 lo = parent.min + anchorMin * parent.size;
    const Vec2 hi = parent.min + anchorMax * parent.size;
    const Vec2 size = hi - lo + sizeDelta;
    // The pivot picks a point both between the anchors and within the rect.
    const Vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    return {pivotAt - pivot * size, size};
}

}  // namespace tq::ui
