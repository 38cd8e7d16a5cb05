#include "content/settings_scene.h"

#include <string>

#include "content/front_style.h"
#include "content/widgets.h"
#include "frontend/menu_managr.h"
#include "frontend/settings_panel.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::content {

namespace {

namespace anchor = ui::anchor;

constexpr float kRowTop = 92.f;      // canvas units below the card's top
constexpr float kRowStep = 58.f;
constexpr float kCaptionWidth = 230.f;
constexpr Vec2 kOption{74.f, 46.f};
constexpr float kOptionStep = 80.f;
constexpr float kColumns[2] = {36.f, 606.f};

Vec2 cell(int column, int row, int option) {
    return {kColumns[column] + kCaptionWidth + 10.f + kOptionStep * static_cast<float>(option),
            kRowTop + kRowStep * static_cast<float>(row)};
}

void caption(Engine& e, GameObject& box, const std::string& name, const char* text, int column,
             int row) {
    front::text(e, name + "Label", box, text, 22.f, anchor::kTopLeft, {kCaptionWidth, kOption.y},
                {kColumns[column], kRowTop + kRowStep * static_cast<float>(row)}, front::kPale, true)
        .alignment = ui::Align::MiddleLeft;
}

// A gold bar under a button (beside it in the tree, so a greyed button's
// tint leaves it bright).
GameObject& markUnder(Engine& e, GameObject& box, const std::string& name, Vec2 topLeft) {
    GameObject& m = widgets::panel(e, name, box, anchor::kTopLeft, {kOption.x - 16.f, 5.f},
                                   topLeft + Vec2(8.f, kOption.y + 3.f), front::kGold);
    m.getComponent<ui::Image>()->raycastTarget = false;
    m.setActive(false);
    return m;
}

}  // namespace

SettingsPanel& buildSettingsRows(Engine& e, GameObject& box, MenuManagr& menu, AudioScript& sound) {
    SettingsPanel& panel = box.addComponent<SettingsPanel>();
    // Sound: the menu's own two buttons, moved into the first row.
    caption(e, box, "Sound", "SOUND", 0, 0);
    int i = 0;
    for (ui::Button* b : {menu.Soundon.get(), menu.SoundOff.get()}) {
        if (!b) continue;
        auto* rt = b->gameObject().getComponent<ui::RectTransform>();
        rt->place(anchor::kTopLeft, kOption, cell(0, 0, i));
        if (auto* t = b->gameObject().transform().find("Text"))
            if (auto* text = t->gameObject().getComponent<ui::Text>()) text->fontSize = 20.f;
        GameObject& m = markUnder(e, box, i == 0 ? "SoundOnMark" : "SoundOffMark", cell(0, 0, i));
        (i == 0 ? panel.soundOnMark : panel.soundOffMark) = &m;
        ++i;
    }
    panel.soundOn = menu.Soundon.get();
    panel.soundOff = menu.SoundOff.get();

    int row = 1, column = 0;
    for (const SettingsPanel::Row& r : SettingsPanel::rows()) {
        if (row == 6) {
            row = 0;
            column = 1;
        }
        caption(e, box, r.name, r.caption, column, row);
        int k = 0;
        for (const auto& [value, text] : r.options) {
            const std::string op = SettingsPanel::operationFor(r.name, value);
            ui::Button& b = front::button(e, op, box, panel, op, text, anchor::kTopLeft, kOption,
                                          cell(column, row, k), front::kSlate, 19.f);
            b.bind(sound, "playButtonClickSound");
            panel.options.push_back({r.name, value, &b});
            ++k;
        }
        if (std::string(r.name) == "LeftHanded") {
            ui::Button& reset = front::button(e, "ResetTouchLayout", box, panel, "ResetTouchLayout",
                                              "RESET", anchor::kTopLeft, kOption,
                                              cell(column, row, k), front::kRed, 19.f);
            reset.bind(sound, "playButtonClickSound");
        }
        ++row;
    }
    return panel;
}

}  // namespace tq::content
