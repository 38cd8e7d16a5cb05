#pragma once
// The rows of the menu's settings panel (everything beside sound), built
// into its box with a SettingsPanel that binds them.

#include "platform/engine/engine.h"

namespace tq {
class AudioScript;
class MenuManagr;
class SettingsPanel;
}  // namespace tq

namespace tq::content {

// Lays out `box` (the settings card) as two columns: sound first, from the
// menu's own buttons, then a row per option.
SettingsPanel& buildSettingsRows(Engine& e, GameObject& box, MenuManagr& menu, AudioScript& sound);

}  // namespace tq::content
