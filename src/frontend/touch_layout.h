#pragma once
// Where the on-screen touch controls sit and how big they are. Each control
// has a default place in millimetres in from a corner of the safe area, so a
// thumb finds it on any phone; the player's own places (the layout editor)
// are fractions of the safe area, so a layout made on one screen fits
// another. A left-handed layout mirrors the screen. A stored place that no
// longer fits is brought back inside, to at least kMinControlMm, and one that
// overlaps another control shown with it goes back to its default.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/ui/rect.h"

namespace tq {

inline constexpr float kMinControlMm = 9.f;
inline constexpr float kMaxControlMm = 30.f;

struct TouchControlDef {
    const char* name;
    // Centre in from the screen's bottom corner, millimetres: x from the
    // right edge (from the left for a negative x), y up from the bottom.
    Vec2 fromCorner;
    float sizeMm;  // diameter
    bool shownScoped;    // stays while the scope is up
    bool shownUnscoped;  // shows in the ordinary view
};

// Every control the layout places, the right thumb's first. Other features
// add theirs here (a name, a place and when it shows).
const std::vector<TouchControlDef>& touchControlDefs();
const TouchControlDef* findTouchControl(std::string_view name);

struct TouchScreen {
    Vec2 size{1280.f, 720.f};  // the safe area, pixels
    float dpi = 160.f;
    float pixelsPerMm() const { return dpi / 25.4f; }
};

struct TouchPlace {
    Vec2 centre{0.5f};  // fraction of the safe area from its top-left, y down
    float sizeMm = kMinControlMm;
    bool operator==(const TouchPlace&) const = default;
};
using TouchLayoutMap = std::map<std::string, TouchPlace, std::less<>>;

TouchPlace defaultPlace(const TouchControlDef& def, const TouchScreen& screen, bool leftHanded);
// The control's square in safe-area pixels (origin its top-left).
ui::Rect placeRect(const TouchPlace& place, const TouchScreen& screen);

// "Fire=0.9000,0.8000,16.0;Aim=..." ; names not in the table and garbled
// entries are dropped when read.
std::string encodeLayout(const TouchLayoutMap& layout);
TouchLayoutMap decodeLayout(std::string_view text);

// A place for every control of the table: the stored one where there is one,
// else the default. `fixed` names each stored place that had to change.
TouchLayoutMap resolveLayout(const TouchLayoutMap& stored, const TouchScreen& screen,
                             bool leftHanded, std::vector<std::string>* fixed = nullptr);

// Whether two controls can be on the screen at once.
bool shownTogether(const TouchControlDef& a, const TouchControlDef& b);

}  // namespace tq
