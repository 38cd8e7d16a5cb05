#pragma once
// The mission's on-screen touch controls: places and sizes them from the
// layout (defaults, the player's stored layout, the left-handed mirror) for
// the screen's size and DPI, shows them while the player is using touch and
// hides them on keyboard, mouse or gamepad input, and keeps only FIRE, AIM
// and the scope's own controls while the scope is up. The pause button and
// the auto-fire toggle always stay; they are only sized to a fingertip.

#include <string>
#include <vector>

#include "frontend/touch_layout.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace tq {

class AimZoom;
class GameObject;

class TouchControls : public Component {
  public:
    // Stored keys of the layout editor.
    static constexpr const char* kLayoutKey = "tq.touchLayout";
    static constexpr const char* kLeftHandedKey = "tq.leftHanded";

    struct Control {
        std::string name;         // the layout table's name
        Ref<GameObject> object;   // the round control itself
        Ref<GameObject> caption;  // its label, drawn with all the others on top
    };
    std::vector<Control> controls;
    Ref<GameObject> stickZone;  // the left thumb's half; the "MoveStick" control is its base
    Ref<GameObject> lookPad;
    Ref<GameObject> pauseButton;
    std::vector<Ref<GameObject>> topButtons;  // left of the pause button (the auto-fire toggle)
    Ref<AimZoom> aimZoom;
    // Where round controls and their captions go (captions above every control).
    Ref<GameObject> buttonGroup;
    Ref<GameObject> captionGroup;

    // Places for this screen as last laid out.
    const TouchLayoutMap& places() const { return places_; }
    bool touchShown() const { return touchShown_; }
    // Reads the stored layout again and lays out (the layout editor saved).
    void reload();

  protected:
    void onCreate() override;
    void lateUpdate() override;

  private:
    void layOut();
    void showFor(bool touch, bool scoped);
    TouchLayoutMap stored_;
    bool leftHanded_ = false;
    TouchLayoutMap places_;
    Vec4 laidOutFor_{-1.f};  // safe width, height, dpi, handedness
    float laidOutScale_ = 0.f;
    int shownState_ = -1;
    bool touchShown_ = false;
};

}  // namespace tq
