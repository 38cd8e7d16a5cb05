#pragma once
// Builds a mission's on-screen touch controls under its ControlPanel: the
// look pad, the move stick's zone with its base and thumb, the round buttons
// of the layout table with their captions on top, and the TouchControls that
// places and shows them.

#include "platform/engine/engine.h"

namespace tq {
class AimZoom;
class TouchControls;
}  // namespace tq

namespace tq::content {

TouchControls& buildTouchControls(Engine& e, GameObject& controlPanel, AimZoom* aimZoom);

}  // namespace tq::content
