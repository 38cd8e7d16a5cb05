/*
 * Refreshes the hunt's HUD once a frame from the state of other components, which it only reads.
 * lateUpdate picks the camera and passes its yaw to the wind dial and the camera itself to the
 * animal markers, then fills the text readouts. The steps go through show and say, which skip
 * missing objects and leave unchanged ones alone, so a scene may wire up just some of the parts.
 */
#include "frontend/craft_hud.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "ai/hunt_senses.h"
#include "ai/lure.h"
#include "ai/wind.h"
#include "camera/binoculars.h"
#include "camera/kill_camera.h"
#include "frontend/hunt_tally.h"
#include "platform/engine/engine.h"
#include "platform/kit/aim_zoom.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq {

namespace {

// Switches an object only when its state differs, so calling this every frame costs no needless
// activation; null is ignored.
void show(GameObject* o, bool shown) {
    if (o && o->activeSelf() != shown) o->setActive(shown);
}

// Only a changed text is written: the HUD allocates nothing frame by frame.
void say(ui::Text* t, std::string_view s) {
    if (t && t->text != s) t->text = std::string(s);
}

// Calm shares the white fallback; showMarkers drops calm animals before it asks for a colour.
Vec4 awarenessColor(Awareness a) {
    switch (a) {
        case Awareness::Curious:
            return {0.95f, 0.85f, 0.35f, 1.f};
        case Awareness::Alarmed:
            return {1.f, 0.55f, 0.15f, 1.f};
        case Awareness::Fleeing:
            return {0.55f, 0.85f, 1.f, 1.f};
        case Awareness::Hunting:
            return {1.f, 0.2f, 0.15f, 1.f};
        case Awareness::Calm:
            break;
    }
    return {1.f, 1.f, 1.f, 1.f};
}

// Compass yaw of a direction, degrees (0 = +z, 90 = +x).
float yawOf(const Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }

}  // namespace

void CraftHud::lateUpdate() {
    // Looked for again each frame until one turns up, so a wind created after the HUD is still
    // found.
    if (!wind) wind = Wind::find(engine());
    render::Camera* cam = camera ? camera.get() : render::Camera::main(engine());
    // Without a camera the dial is read as if the view faced +z.
    showWind(cam ? yawOf(cam->transform().forward()) : 0.f);
    showMarkers(cam);
    showReadouts();
}

void CraftHud::showWind(float viewYawDegrees) {
    const Wind* w = wind;
    show(windDial, w != nullptr);
    if (!w) return;
    // Up on the dial is the way the view faces; the picture turns clockwise
    // with the bearing, as a compass reads. Kept in (-180, 180] so a steady
    // wind writes the same angle and the draw list is kept.
    if (ui::Image* arrow = windArrow) {
        // fmod keeps the sign, so the result lies between -360 and 360 and one correction is
        // enough. Wind at 10 degrees with the view at 350 gives -340, which becomes 20.
        float rel = std::fmod(w->directionDegrees() - viewYawDegrees, 360.f);
        if (rel > 180.f) rel -= 360.f;
        if (rel <= -180.f) rel += 360.f;
        arrow->rotation = rel;
    }
    if (ui::Text* t = windText) {
        // Full strength reads as 8 m/s and 0.5 as 4. Below one sixteenth the figure rounds to zero
        // and the text says calm.
        const int ms = static_cast<int>(std::lround(w->strength() * 8.f));
        say(t, ms == 0 ? std::string("wind calm") : "wind " + std::to_string(ms) + " m/s");
    }
}

void CraftHud::showMarkers(render::Camera* cam) {
    // The most aware animals, without sorting a list: a small insertion.
    std::array<const HuntProfile*, kMarkers> top{};
    const HuntSenses* s = senses;
    if (s && cam)
        for (const Ref<HuntProfile>& ref : s->animals()) {
            const HuntProfile* a = ref;
            // Dead and calm animals take no slot, nor do refs that no longer lead to an animal.
            if (!a || !a->alive() || a->awareness == Awareness::Calm) continue;
            for (std::size_t i = 0; i < top.size(); ++i) {
                // On equal alertness the animal listed first keeps its place, so ties do not make
                // markers swap from frame to frame.
                if (top[i] && top[i]->alertness >= a->alertness) continue;
                // Shifts from the back so that nothing is overwritten too early; the least aware
                // entry drops off the end.
                for (std::size_t j = top.size() - 1; j > i; --j) top[j] = top[j - 1];
                top[i] = a;
                break;
            }
        }
    std::array<Vec2, kMarkers> placed{};
    std::size_t shown = 0;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        Marker& m = markers[i];
        GameObject* root = m.root;
        const HuntProfile* a = top[i];
        show(root, a != nullptr);
        // Past this point the camera cannot be null, because `top` is filled only when there is
        // one.
        if (!a || !root) continue;
        Vec3 v = cam->worldToViewportPoint(a->position() + Vec3(0.f, 1.4f, 0.f));
        // Behind the view: mirrored, and pushed to the edge.
        Vec2 p(v.x, v.y);
        bool edge = v.z <= 0.f;
        if (edge) p = Vec2(1.f - p.x, 1.f - p.y);
        Vec2 c = p - Vec2(0.5f);
        const float margin = 0.44f;
        const float reach = std::max(std::abs(c.x), std::abs(c.y));
        if (edge || reach > margin) {
            // Shrinks both axes alike, so the marker keeps its direction from the centre. A point
            // at (1.2, 0.6) is off by (0.7, 0.1) and is drawn in to about (0.94, 0.56). An animal
            // exactly behind has no direction and goes to the bottom edge.
            c = reach > 1e-4f ? c * (margin / reach) : Vec2(0.f, -margin);
            p = Vec2(0.5f) + c;
        }
        // One marker for a bunch standing together: the most aware one's.
        bool crowded = false;
        // Only markers already shown count, and they were placed in order of alertness, so the one
        // left standing is the more alert.
        for (std::size_t j = 0; j < shown; ++j)
            if (std::abs(placed[j].x - p.x) < 0.06f && std::abs(placed[j].y - p.y) < 0.06f)
                crowded = true;
        if (crowded) {
            show(root, false);
            continue;
        }
        placed[shown++] = p;
        if (auto* rt = root->getComponent<ui::RectTransform>()) {
            // Viewport height counts upwards and the anchors count downwards, hence the flip.
            rt->anchorMin = rt->anchorMax = Vec2(p.x, 1.f - p.y);
            // Above the animal, clear of its head; at the edge, just inside it.
            rt->anchoredPosition = Vec2(0.f, edge || reach > margin ? 0.f : -34.f);
        }
        const Vec4 color = awarenessColor(a->awareness);
        if (ui::Image* pip = m.pip) pip->color = color;
        // The bar keeps at least 5% of its width, so a barely alerted animal still shows some
        // colour, and it stops at full width.
        if (ui::Image* fill = m.fill) {
            fill->color = color;
            if (auto* rt = fill->gameObject().getComponent<ui::RectTransform>())
                rt->sizeDelta.x = meterWidth * std::clamp(a->alertness, 0.05f, 1.f);
        }
        say(m.label, awarenessName(a->awareness));
    }
}

void CraftHud::showReadouts() {
    if (HuntTally* t = tally; t && killLine) {
        const bool showing = t->killLineShowing();
        show(&killLine->gameObject(), showing);
        if (showing) say(killLine, t->killLine());
    }
    const Binoculars* b = binoculars;
    const bool raised = b && b->raised();
    show(binocularView, raised);
    // A negative range stands for no reading and is shown as dashes.
    auto rangeText = [](float metres) {
        return metres < 0.f ? std::string("--- m")
                            : std::to_string(static_cast<int>(std::lround(metres))) + " m";
    };
    if (raised && binocularRange)
        say(binocularRange,
            rangeText(b->range()) + "  " + std::to_string(static_cast<int>(b->zoom)) + "x");
    if (ui::Text* sr = scopeRange) {
        const AimZoom* z = aimZoom;
        const bool scoped = z && z->scopeOverlay;
        show(&sr->gameObject(), scoped);
        // The scope borrows the binoculars' range, whether or not they are raised.
        if (scoped && b) say(sr, rangeText(b->range()));
    }
    show(replayHint, replay && replay->playing());
    if (const Lure* l = lure; l && lureCaption) {
        const float left = l->cooldownLeft();
        // Rounded up, so 0.2 seconds left still reads 1 s and the caption returns only when the
        // wait is over.
        say(lureCaption, left > 0.f ? std::to_string(static_cast<int>(std::ceil(left))) + " s"
                                    : std::string("LURE"));
    }
}

}  // namespace tq
