#pragma once
// Short hands for scene builders that lay out panels, labels and buttons.
// Positions and sizes are canvas units of the 1280x720 reference screen.

#include <string>

#include "platform/engine/engine.h"
#include "platform/ui/font.h"

namespace tq::ui {
class Button;
class Text;
}  // namespace tq::ui

namespace tq::content::widgets {

// A screen-space canvas; higher sort orders draw on top.
GameObject& canvas(Engine& e, std::string name, int sortOrder = 0);
// A rectangle pinned at `at` of its parent (see RectTransform::place),
// filled with `color` (alpha 0: an invisible group).
GameObject& panel(Engine& e, std::string name, GameObject& parent, Vec2 at, Vec2 size,
                  Vec2 offset = Vec2(0.f), Vec4 color = Vec4(0.f));
// A rectangle over the whole parent.
GameObject& cover(Engine& e, std::string name, GameObject& parent, Vec4 color);
ui::Text& label(Engine& e, std::string name, GameObject& parent, std::string text, float fontSize,
                Vec2 at, Vec2 size, Vec2 offset = Vec2(0.f),
                ui::Align align = ui::Align::MiddleCenter, Vec4 color = Vec4(1.f));
// A button bound to `target`'s operation `operation`, with a centred caption.
ui::Button& button(Engine& e, std::string name, GameObject& parent, Component& target,
                   std::string operation, std::string caption, Vec2 at, Vec2 size,
                   Vec2 offset = Vec2(0.f), Vec4 color = Vec4(0.85f, 0.62f, 0.25f, 1.f));

}  // namespace tq::content::widgets
