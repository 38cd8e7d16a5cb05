/*
 * Turns default places in millimetres and stored places in fractions into places for one screen,
 * and converts a layout to and from text. resolveLayout starts from defaultPlace for the whole
 * table, then lays the stored places over it one by one, clamping each and testing it for overlap.
 * Millimetres become pixels through pixelsPerMm and pixels become fractions by dividing by the
 * safe area, so neither its size nor the dpi may be zero. The constant table is the only data kept
 * between calls.
 */
#include "frontend/touch_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tq {

namespace {

// Around FIRE in arcs the right thumb reaches without leaving the corner;
// what the scope needs sits where a hidden control was.
const std::vector<TouchControlDef> kControls = {
    {"Fire", {16.f, 16.f}, 16.f, true, true},
    {"Aim", {35.f, 9.f}, 10.f, true, true},
    {"Reload", {9.f, 35.f}, 10.f, false, true},
    {"Jump", {31.f, 29.f}, 10.f, false, true},
    {"Crouch", {48.f, 9.f}, 10.f, false, true},
    {"Sprint", {47.f, 25.f}, 10.f, false, true},
    {"NextWeapon", {21.f, 42.f}, 10.f, false, true},
    {"CameraToggle", {38.f, 44.f}, 10.f, false, true},
    {"Use", {55.f, 40.f}, 10.f, false, true},
    {"Binoculars", {62.f, 9.f}, 10.f, false, true},
    {"Lure", {62.f, 25.f}, 10.f, false, true},
    {"Zoom", {9.f, 35.f}, 10.f, true, false},
    {"HoldBreath", {31.f, 29.f}, 10.f, true, false},
    // The move stick's base, at rest; it comes to the left thumb wherever
    // it lands in its zone.
    {"MoveStick", {-20.f, 21.f}, 22.f, false, true},
};

// At 720 px high and 160 dpi there are about 6.3 px to the millimetre, so half the height is 57 mm
// and kMaxControlMm decides instead.
float clampSize(float mm, const TouchScreen& s) {
    // No control taller than half the screen, none under a fingertip.
    const float most = std::max(kMinControlMm, 0.5f * s.size.y / s.pixelsPerMm());
    // On a very low screen the fingertip minimum wins: `most` is never below kMinControlMm, which
    // keeps the upper bound from falling under the lower one, as std::clamp requires.
    return std::clamp(mm, kMinControlMm, std::min(kMaxControlMm, most));
}

// The centre brought in so the whole square is on the screen.
Vec2 clampCentre(Vec2 c, float sizeMm, const TouchScreen& s) {
    const Vec2 half = Vec2(0.5f * sizeMm * s.pixelsPerMm()) / s.size;
    // A control wider or taller than the screen has a half above 0.5; capping both bounds at 0.5
    // then puts it in the middle instead of crossing the bounds.
    return glm::clamp(c, glm::min(half, Vec2(0.5f)), glm::max(Vec2(1.f) - half, Vec2(0.5f)));
}

// Treats the controls as discs, not squares. The half pixel of slack lets discs that just touch
// pass despite rounding: two of 10 mm at 160 dpi reach 63 px and clash below about 62.5 px.
bool overlaps(const TouchPlace& a, const TouchPlace& b, const TouchScreen& s) {
    const Vec2 d = (a.centre - b.centre) * s.size;
    const float reach = 0.5f * (a.sizeMm + b.sizeMm) * s.pixelsPerMm();
    return glm::length(d) < reach - 0.5f;
}

}  // namespace

const std::vector<TouchControlDef>& touchControlDefs() { return kControls; }

const TouchControlDef* findTouchControl(std::string_view name) {
    for (const TouchControlDef& s : kControls)
        if (name == s.name) return &s;
    return nullptr;
}

// Controls that never show together may share a spot, as Reload and Zoom do by default.
bool shownTogether(const TouchControlDef& a, const TouchControlDef& b) {
    return (a.shownScoped && b.shownScoped) || (a.shownUnscoped && b.shownUnscoped);
}

TouchPlace defaultPlace(const TouchControlDef& def, const TouchScreen& s, bool leftHanded) {
    const float ppm = s.pixelsPerMm();
    // Handedness flips the side: MoveStick's negative x means left, but right in a left-handed
    // layout.
    const bool fromLeft = (def.fromCorner.x < 0.f) != leftHanded;
    const float x = std::fabs(def.fromCorner.x) * ppm;
    TouchPlace p;
    p.sizeMm = clampSize(def.sizeMm, s);
    // Fire, 16 mm in at 160 dpi on 1280 by 720, is 100.8 px from both edges, so its centre is
    // about (0.921, 0.860).
    p.centre = Vec2(fromLeft ? x : s.size.x - x, s.size.y - def.fromCorner.y * ppm) / s.size;
    p.centre = clampCentre(p.centre, p.sizeMm, s);
    return p;
}

ui::Rect placeRect(const TouchPlace& p, const TouchScreen& s) {
    const float side = p.sizeMm * s.pixelsPerMm();
    return {p.centre * s.size - Vec2(0.5f * side), Vec2(side)};
}

std::string encodeLayout(const TouchLayoutMap& layout) {
    std::string out;
    char buf[96];
    for (const auto& [name, p] : layout) {
        std::snprintf(buf, sizeof buf, "%s=%.4f,%.4f,%.1f;", name.c_str(),
                      static_cast<double>(p.centre.x), static_cast<double>(p.centre.y),
                      static_cast<double>(p.sizeMm));
        out += buf;
    }
    return out;
}

TouchLayoutMap decodeLayout(std::string_view text) {
    TouchLayoutMap out;
    while (!text.empty()) {
        // Without a ';' the entry runs to the end of the text, so the last separator is optional.
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view entry = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos || !findTouchControl(entry.substr(0, eq))) continue;
        float v[3] = {0.f, 0.f, 0.f};
        std::string_view rest = entry.substr(eq + 1);
        bool good = true;
        // All three numbers must be there: a missing one leaves an empty field, which from_chars
        // refuses, and the entry is dropped. Text after a third comma is ignored.
        for (int i = 0; i < 3 && good; ++i) {
            const std::size_t comma = std::min(rest.find(','), rest.size());
            const auto r = std::from_chars(rest.data(), rest.data() + comma, v[i]);
            // The end pointer check refuses trailing characters such as "16mm", and isfinite
            // refuses "inf" and "nan", which from_chars accepts.
            good = r.ec == std::errc() && r.ptr == rest.data() + comma && std::isfinite(v[i]);
            rest.remove_prefix(std::min(comma + 1, rest.size()));
        }
        // A repeated name keeps its last good entry. Ranges aren't checked here; resolveLayout
        // clamps them.
        if (good) out[std::string(entry.substr(0, eq))] = {{v[0], v[1]}, v[2]};
    }
    return out;
}

TouchLayoutMap resolveLayout(const TouchLayoutMap& stored, const TouchScreen& s, bool leftHanded,
                             std::vector<std::string>* fixed) {
    TouchLayoutMap out;
    std::vector<std::string> changed;
    // Defaults first, so a stored place is checked against where the others will be.
    for (const TouchControlDef& def : kControls) out[def.name] = defaultPlace(def, s, leftHanded);
    // Table order matters: a stored place is tested against the settled places of earlier controls
    // and the defaults of later ones.
    for (const TouchControlDef& def : kControls) {
        auto it = stored.find(def.name);
        if (it == stored.end()) continue;
        TouchPlace p = it->second;
        p.sizeMm = clampSize(p.sizeMm, s);
        p.centre = clampCentre(p.centre, p.sizeMm, s);
        bool clash = false;
        for (const TouchControlDef& other : kControls)
            if (&other != &def && shownTogether(def, other) &&
                overlaps(p, out[other.name], s))
                clash = true;
        if (clash) p = defaultPlace(def, s, leftHanded);
        // Compares with the place as stored, so a clamp that moves or resizes it counts as a
        // change too.
        if (!(p == it->second)) changed.push_back(def.name);
        out[def.name] = p;
    }
    if (fixed) *fixed = std::move(changed);
    return out;
}

}  // namespace tq
