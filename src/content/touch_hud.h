#pragma once
// Builds a mission's on-screen touch controls under its ControlPanel: the
// look pad, the move stick's zone with its base and thumb, the round buttons
// of the layout table with their captions on top, and the TouchControls that
// places and shows them.

#include "platform/engine/engine.h"

namespace tq {
namespace ui {
class Text;
}
class AimZoom;
class TouchControls;
}  // namespace tq

namespace tq::content {

// The caption a control of the layout table shows ("VIEW" for CameraToggle).
const char* touchCaption(const char* name);

TouchControls& buildTouchControls(Engine& e, GameObject& controlPanel, AimZoom* aimZoom);
// A round button for the touch layout's control `name` (an entry of
// touchControlDefs()), pressing the Input button of that name; its caption
// is returned for those who change it.
ui::Text& addTouchControl(Engine& e, TouchControls& controls, const char* name,
                          const char* caption);

}  // namespace tq::content
