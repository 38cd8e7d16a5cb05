/*
 * Edits a copy of the touch layout in memory and writes it to the store only on Save. Open fills
 * the copy, the buttons and the disc handlers change it, and lateUpdate carries it to the discs
 * and the caption while the board is active, so the editing methods needn't touch the screen.
 * Overlaps are allowed while dragging and settled by resolveLayout in Save. Done just hides the
 * board, and the next Open reads the store again, dropping unsaved changes.
 */
#include "frontend/touch_layout_editor.h"

#include <algorithm>

#include "frontend/touch_controls.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace tq {

TouchLayoutEditor::TouchLayoutEditor() {
    expose("EditTouchLayout", [this] { Open(); });
    expose("LayoutDone", [this] { Done(); });
    expose("LayoutSave", [this] { Save(); });
    expose("LayoutReset", [this] { Reset(); });
    expose("LayoutMirror", [this] { Mirror(); });
    expose("LayoutBigger", [this] { Bigger(); });
    expose("LayoutSmaller", [this] { Smaller(); });
}

TouchScreen TouchLayoutEditor::screen() const {
    const ui::UiSystem* ui = engine().service<ui::UiSystem>();
    // With no UI service the TouchScreen defaults stand in: 1280 by 720 at 160 dpi.
    if (!ui) return {};
    return {ui->safeRect().size, ui->dpi()};
}

void TouchLayoutEditor::Open() {
    ProgressStore& s = store();
    // Read before resolving, since controls without a stored place get their default on the side
    // this picks.
    leftHanded_ = s.getInt(TouchControls::kLeftHandedKey, 0) != 0;
    working_ = resolveLayout(decodeLayout(s.getString(TouchControls::kLayoutKey)), screen(),
                             leftHanded_);
    if (GameObject* b = board.get()) b->setActive(true);
}

void TouchLayoutEditor::Done() {
    if (GameObject* b = board.get()) b->setActive(false);
}

void TouchLayoutEditor::Save() {
    std::vector<std::string> fixed;
    // The settled layout replaces the working copy, so the discs show what was stored, including
    // places that moved back.
    working_ = resolveLayout(working_, screen(), leftHanded_, &fixed);
    if (!fixed.empty()) {
        std::string names;
        for (const std::string& n : fixed) names += (names.empty() ? "" : ", ") + n;
        log().info("touch layout: " + names + " overlapped or left the screen and moved back");
    }
    store().setString(TouchControls::kLayoutKey, encodeLayout(working_));
    // Stored with the layout because resolveLayout mirrors defaults only; the stored places
    // already lie on the chosen side.
    store().setInt(TouchControls::kLeftHandedKey, leftHanded_ ? 1 : 0);
}

// An empty stored map leaves only defaults. The current handedness stays, and the store is
// unchanged until Save.
void TouchLayoutEditor::Reset() { working_ = resolveLayout({}, screen(), leftHanded_); }

void TouchLayoutEditor::Mirror() {
    leftHanded_ = !leftHanded_;
    // Only x flips, so 0.9 becomes 0.1 and a second press restores it; heights and sizes stay.
    for (auto& [name, p] : working_) p.centre.x = 1.f - p.centre.x;
}

// Stops at the limit: 29.5 mm plus a 1 mm step gives 30. The centre isn't moved here; a later drag
// or Save brings the disc inside.
void TouchLayoutEditor::Bigger() {
    if (auto it = working_.find(picked_); it != working_.end())
        it->second.sizeMm = std::min(kMaxControlMm, it->second.sizeMm + stepMm);
}

void TouchLayoutEditor::Smaller() {
    if (auto it = working_.find(picked_); it != working_.end())
        it->second.sizeMm = std::max(kMinControlMm, it->second.sizeMm - stepMm);
}

void TouchLayoutEditor::pick(std::string_view name) { picked_ = std::string(name); }

void TouchLayoutEditor::moveTo(std::string_view name, Vec2 p) {
    auto it = working_.find(name);
    const ui::UiSystem* ui = engine().service<ui::UiSystem>();
    if (it == working_.end() || !ui) return;
    const ui::Rect safe = ui->safeRect();
    const TouchScreen s = screen();
    const Vec2 half = Vec2(0.5f * it->second.sizeMm * s.pixelsPerMm()) / s.size;
    // Pointer pixels count from the screen's corner, places from the safe area's. With a safe area
    // starting at x 100 and 1280 wide, a pointer at 740 gives 0.5.
    it->second.centre = glm::clamp((p - safe.min) / safe.size, half, Vec2(1.f) - half);
}

void TouchLayoutEditor::lateUpdate() {
    GameObject* b = board.get();
    if (!b || !b->activeInHierarchy()) return;
    const TouchScreen s = screen();
    const ui::Canvas* canvas = ui::Canvas::of(*b);
    const float scale = canvas ? canvas->scaleFor(static_cast<int>(s.size.x), static_cast<int>(s.size.y)) : 1.f;
    for (const Handle& h : handles) {
        auto it = working_.find(h.name);
        auto* rt = h.object ? h.object->getComponent<ui::RectTransform>() : nullptr;
        if (it == working_.end() || !rt) continue;
        // Anchors are fractions like the centre, so they need no scaling; the size is in pixels
        // and must be divided by the canvas scale.
        rt->anchorMin = rt->anchorMax = it->second.centre;
        rt->pivot = Vec2(0.5f);
        rt->anchoredPosition = Vec2(0.f);
        rt->sizeDelta = placeRect(it->second, s).size / scale;
    }
    if (ui::Text* t = picked.get()) {
        auto it = working_.find(picked_);
        // Adding 0.5 before the cast rounds to the nearest millimetre: 16.4 shows 16 and 16.5
        // shows 17.
        const std::string line = it == working_.end() ? "" :
            "Picked: " + picked_ + ", " + std::to_string(static_cast<int>(it->second.sizeMm + 0.5f)) + " mm" +
            (leftHanded_ ? "  (left-handed)" : "");
        if (t->text != line) t->text = line;
    }
}

void LayoutHandle::pointerDown(const ui::PointerEvent& e) {
    if (TouchLayoutEditor* ed = editor.get()) {
        // Picking first makes the touched disc the target of Bigger and Smaller even if it is
        // never dragged.
        ed->pick(control);
        ed->moveTo(control, e.position);
    }
}

void LayoutHandle::pointerDrag(const ui::PointerEvent& e) {
    if (TouchLayoutEditor* ed = editor.get()) ed->moveTo(control, e.position);
}

}  // namespace tq
