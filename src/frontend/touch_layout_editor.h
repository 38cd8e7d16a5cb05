#pragma once
// The touch layout editor, opened from the settings panel: every control of
// the layout as a disc on a screen-sized board. Drag one to move it; the one
// touched last is picked, and BIGGER and SMALLER resize it; MIRROR swaps the
// hands, RESET brings the defaults back, SAVE stores the layout (clamped to
// the screen and without overlaps, as a mission reads it) and DONE closes.

#include <string>
#include <string_view>
#include <vector>

#include "frontend/touch_layout.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/pointer.h"

namespace tq {

class GameObject;
namespace ui {
class Text;
}

class TouchLayoutEditor : public Component {
  public:
    struct Handle {
        std::string name;
        Ref<GameObject> object;
    };
    std::vector<Handle> handles;  // under `board`, one per control of the table
    Ref<GameObject> board;        // the editor's screen; shown while open
    Ref<ui::Text> picked;         // names the picked control
    float stepMm = 1.f;           // BIGGER and SMALLER change the size by this

    TouchLayoutEditor();
    void Open();
    void Done();
    void Save();
    void Reset();
    void Mirror();
    void Bigger();
    void Smaller();
    void pick(std::string_view name);
    // Drags `name`'s centre to a point of the screen (pixels).
    void moveTo(std::string_view name, Vec2 screenPixels);
    const TouchLayoutMap& working() const { return working_; }
    bool leftHanded() const { return leftHanded_; }

  protected:
    void lateUpdate() override;

  private:
    TouchScreen screen() const;
    TouchLayoutMap working_;
    bool leftHanded_ = false;
    std::string picked_ = "Fire";
};

// A disc of the editor: a finger or the mouse drags it.
class LayoutHandle : public Component, public ui::PointerHandler {
  public:
    Ref<TouchLayoutEditor> editor;
    std::string control;
    void pointerDown(const ui::PointerEvent& e) override;
    void pointerDrag(const ui::PointerEvent& e) override;
};

}  // namespace tq
