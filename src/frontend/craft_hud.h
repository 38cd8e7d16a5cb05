#pragma once
// The HUD of the hunt's craft: the wind arrow (which way the air moves,
// turned to the view), a marker at the edge of the screen with a small
// meter for each animal that has noticed something (curious, alarmed,
// fleeing, hunting; nothing while none has), the kill line, the
// binoculars' view with its range, the range in the scope, and the call's
// cool-down on its button.

#include <array>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {

class AimZoom;
class Binoculars;
class GameObject;
class HuntSenses;
class HuntTally;
class KillCamera;
class Lure;
class Wind;
namespace ui {
class Text;
class Image;
}  // namespace ui
namespace render {
class Camera;
}

class CraftHud : public Component {
  public:
    static constexpr int kMarkers = 6;    // animals shown at once, the most aware first

    struct Marker {
        Ref<GameObject> root;  // moved to the animal's place on screen, or its edge
        Ref<ui::Image> pip;
        Ref<ui::Image> fill;  // the meter, as wide as the animal is aware
        Ref<ui::Text> label;
    };

    Ref<Wind> wind;
    Ref<HuntSenses> senses;
    Ref<HuntTally> tally;
    Ref<Binoculars> binoculars;
    Ref<AimZoom> aimZoom;
    Ref<Lure> lure;
    Ref<render::Camera> camera;  // the view the markers are placed in; the main one when unset

    Ref<GameObject> windDial;
    Ref<ui::Image> windArrow;  // drawn pointing up; turned to where the air goes
    Ref<ui::Text> windText;
    std::array<Marker, kMarkers> markers;
    float meterWidth = 64.f;  // canvas units of a full meter
    Ref<ui::Text> killLine;
    Ref<GameObject> binocularView;
    Ref<ui::Text> binocularRange;
    Ref<ui::Text> scopeRange;
    Ref<ui::Text> lureCaption;
    Ref<KillCamera> replay;
    Ref<GameObject> replayHint;  // "REPLAY · tap to skip", while the replay plays

  protected:
    void lateUpdate() override;

  private:
    void showWind(float viewYawDegrees);
    void showMarkers(render::Camera* cam);
    void showReadouts();
};

}  // namespace tq
