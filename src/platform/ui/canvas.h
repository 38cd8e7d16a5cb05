#pragma once
// The root of a widget tree. Everything under it is laid out in canvas units
// and scaled to the screen from a reference resolution, so a layout made for
// 1280x720 keeps its proportions on any phone.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace tq::ui {

class Canvas : public Component {
  public:
    Vec2 referenceResolution{1280.f, 720.f};
    // 0 follows the screen's width, 1 its height, between blends the two
    // (geometrically, so a wider screen and a taller one balance).
    float matchWidthOrHeight = 0.5f;
    // Canvases draw in ascending order, ties in creation order.
    int sortOrder = 0;
    // A modal canvas (a full-screen advert, a consent form) takes every click
    // meant for buttons on canvases of a lower sort order while it shows.
    bool modal = false;

    // Screen pixels per canvas unit on a screen of w x h pixels.
    float scaleFor(int width, int height) const;

    // The canvas whose widget tree holds `object`, or null.
    static const Canvas* of(const GameObject& object);
    // The shown modal canvas that covers `object`'s canvas, or null.
    static const Canvas* coveringModal(const GameObject& object);

  protected:
    void onCreate() override;
};

}  // namespace tq::ui
