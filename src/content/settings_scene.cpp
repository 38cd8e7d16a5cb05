/*
 * Lays out the settings card and the board on which touch controls are arranged. The layout editor
 * is built first, because a button among the settings rows binds to it. Both halves work alike:
 * create a widget, bind its button to an operation name on a component, and store a pointer to the
 * widget in that component. Positions on the card come from a small grid of column, row and
 * option.
 */
#include "content/settings_scene.h"

#include <string>

#include "content/front_style.h"
#include "content/widgets.h"
#include "content/hud_art.h"
#include "content/touch_hud.h"
#include "frontend/menu_managr.h"
#include "frontend/touch_layout.h"
#include "frontend/touch_layout_editor.h"
#include "frontend/settings_panel.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::content {

namespace {

namespace anchor = ui::anchor;

constexpr float kRowTop = 92.f;      // canvas units below the card's top
// A button is 46 high, which leaves 12 before the next row. The gold mark fits in that gap, 49 to
// 54 below the row's top.
constexpr float kRowStep = 58.f;
constexpr float kCaptionWidth = 230.f;
constexpr Vec2 kOption{74.f, 46.f};
// The button's width of 74 plus a gap of 6.
constexpr float kOptionStep = 80.f;
// The columns start 570 apart. A row with four buttons ends at 230 + 10 + 3 * 80 + 74 = 554, so a
// fifth would run into the second column.
constexpr float kColumns[2] = {36.f, 606.f};

// Top-left corner of one option button. cell(1, 2, 1) gives x = 606 + 230 + 10 + 80 = 926 and y =
// 92 + 2 * 58 = 208.
Vec2 cell(int column, int row, int option) {
    return {kColumns[column] + kCaptionWidth + 10.f + kOptionStep * static_cast<float>(option),
            kRowTop + kRowStep * static_cast<float>(row)};
}

void caption(Engine& e, GameObject& box, const std::string& name, const char* text, int column,
             int row) {
    // The caption is as tall as a button and starts at the same y, so its vertically centred text
    // lines up with the options beside it.
    front::text(e, name + "Label", box, text, 22.f, anchor::kTopLeft, {kCaptionWidth, kOption.y},
                {kColumns[column], kRowTop + kRowStep * static_cast<float>(row)}, front::kPale, true)
        .alignment = ui::Align::MiddleLeft;
}

// A gold bar under a button (beside it in the tree, so a greyed button's
// tint leaves it bright).
GameObject& markUnder(Engine& e, GameObject& box, const std::string& name, Vec2 topLeft) {
    // The bar is 58 wide and starts 8 in, which centres it under the 74-wide button.
    GameObject& m = widgets::panel(e, name, box, anchor::kTopLeft, {kOption.x - 16.f, 5.f},
                                   topLeft + Vec2(8.f, kOption.y + 3.f), front::kGold);
    m.getComponent<ui::Image>()->raycastTarget = false;
    m.setActive(false);
    return m;
}

}  // namespace

// The layout editor's board: a canvas over the menu with a disc per control
// and a tool bar along the top.
TouchLayoutEditor& buildLayoutEditor(Engine& e, AudioScript& sound) {
    GameObject& canvas = widgets::canvas(e, "LayoutEditor", 40);
    // The editor sits on the canvas and not on the board, so it stays active while the board is
    // hidden.
    TouchLayoutEditor& editor = canvas.addComponent<TouchLayoutEditor>();
    GameObject& board = widgets::cover(e, "Board", canvas, Vec4(0.05f, 0.08f, 0.07f, 0.94f));
    editor.board = &board;
    // The ordinary view's controls; the scope's own take the places of
    // hidden ones.
    for (const TouchControlDef& def : touchControlDefs()) {
        if (!def.shownUnscoped) continue;
        GameObject& h = widgets::panel(e, def.name, board, anchor::kCenter, {96.f, 96.f});
        ui::Image& disc = h.addComponent<ui::Image>();
        disc.texture = hud_art::atlas();
        disc.uv = hud_art::kDiscUv;
        disc.color = std::string(def.name) == "Fire" ? Vec4(0.80f, 0.16f, 0.08f, 0.85f)
                                                      : Vec4(0.35f, 0.42f, 0.45f, 0.85f);
        LayoutHandle& handle = h.addComponent<LayoutHandle>();
        handle.editor = &editor;
        handle.control = def.name;
        ui::Text& t = widgets::label(e, "Name", h, touchCaption(def.name), 16.f, anchor::kCenter,
                                     {0.f, 0.f});
        // The label is made with no size and then stretched to fill the disc, so the name stays
        // centred if the disc's size changes.
        t.gameObject().getComponent<ui::RectTransform>()->stretch();
        t.face = ui::FontFace::Bold;
        editor.handles.push_back({def.name, &h});
    }
    GameObject& bar = widgets::panel(e, "Tools", board, anchor::kTop, {1000.f, 120.f}, {0.f, 60.f});
    editor.picked = &widgets::label(e, "Picked", bar, "", 22.f, anchor::kTop, {900.f, 36.f});
    const std::pair<const char*, const char*> tools[] = {
        {"LayoutBigger", "BIGGER"}, {"LayoutSmaller", "SMALLER"}, {"LayoutMirror", "MIRROR"},
        {"LayoutReset", "RESET"},   {"LayoutSave", "SAVE"},       {"LayoutDone", "DONE"}};
    // Six buttons 150 apart are centred on the bar, from -375 to -375 + 5 * 150 = 375. Another
    // tool would need a new start value.
    float x = -375.f;
    for (const auto& [op, caption] : tools) {
        // `op` is a const char*, so it is wrapped in a std::string to compare the characters and
        // not the pointers.
        ui::Button& b = front::button(e, op, bar, editor, op, caption, anchor::kTop, {140.f, 56.f},
                                      {x, 44.f}, std::string(op) == "LayoutSave" ? front::kGreen : front::kSlate,
                                      20.f);
        // The tool's own operation was already given to front::button; this second binding adds
        // the click sound to the same press.
        b.bind(sound, "playButtonClickSound");
        x += 150.f;
    }
    // The handles and the tool bar are children of the board, so this hides them all in one step.
    board.setActive(false);
    return editor;
}

SettingsPanel& buildSettingsRows(Engine& e, GameObject& box, MenuManagr& menu, AudioScript& sound) {
    TouchLayoutEditor& editor = buildLayoutEditor(e, sound);
    SettingsPanel& panel = box.addComponent<SettingsPanel>();
    // Sound: the menu's own two buttons, moved into the first row.
    caption(e, box, "Sound", "SOUND", 0, 0);
    int i = 0;
    for (ui::Button* b : {menu.Soundon.get(), menu.SoundOff.get()}) {
        if (!b) continue;
        auto* rt = b->gameObject().getComponent<ui::RectTransform>();
        rt->place(anchor::kTopLeft, kOption, cell(0, 0, i));
        // The smaller font suits the 74-wide cell. A button with no child called "Text" is still
        // moved, with its look unchanged.
        if (auto* t = b->gameObject().transform().find("Text"))
            if (auto* text = t->gameObject().getComponent<ui::Text>()) text->fontSize = 20.f;
        GameObject& m = markUnder(e, box, i == 0 ? "SoundOnMark" : "SoundOffMark", cell(0, 0, i));
        (i == 0 ? panel.soundOnMark : panel.soundOffMark) = &m;
        ++i;
    }
    panel.soundOn = menu.Soundon.get();
    panel.soundOff = menu.SoundOff.get();

    // Sound holds row 0 of the first column, so the list starts at row 1. After rows 1 to 5 it
    // moves to row 0 of the second column, which gives room for 5 + 6 = 11 rows.
    int row = 1, column = 0;
    for (const SettingsPanel::Row& r : SettingsPanel::rows()) {
        if (row == 6) {
            row = 0;
            column = 1;
        }
        caption(e, box, r.name, r.caption, column, row);
        int k = 0;
        for (const auto& [value, text] : r.options) {
            // The name is made from the row and the value by the panel's own function and serves
            // as both object name and operation, so the spelling is kept in one place.
            const std::string op = SettingsPanel::operationFor(r.name, value);
            ui::Button& b = front::button(e, op, box, panel, op, text, anchor::kTopLeft, kOption,
                                          cell(column, row, k), front::kSlate, 19.f);
            b.bind(sound, "playButtonClickSound");
            panel.options.push_back({r.name, value, &b});
            ++k;
        }
        // This row carries two extra buttons. By now k is one past the last option, so they take
        // the next two cells: after two options they fill cells 2 and 3, the last that fit the
        // column.
        if (std::string(r.name) == "LeftHanded") {
            ui::Button& reset = front::button(e, "ResetTouchLayout", box, panel, "ResetTouchLayout",
                                              "RESET", anchor::kTopLeft, kOption,
                                              cell(column, row, k), front::kRed, 19.f);
            reset.bind(sound, "playButtonClickSound");
            ui::Button& edit = front::button(e, "EditTouchLayout", box, editor, "EditTouchLayout",
                                             "EDIT", anchor::kTopLeft, kOption,
                                             cell(column, row, k + 1), front::kGreen, 19.f);
            edit.bind(sound, "playButtonClickSound");
        }
        ++row;
    }
    return panel;
}

}  // namespace tq::content
