/*
 * Paints a level's ground, water and trees into a square texture once, then moves small panels
 * over it every frame. The picture and toMap share one mapping, the heightmap's origin and width
 * with z flipped, so a marker lands on the ground it stands for. buildMinimap does the one-time
 * work and leaves player and view for its caller to set; lateUpdate finds the roster itself and
 * hands out pooled markers.
 */
#include "content/minimap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "content/animals.h"
#include "content/level_world.h"
#include "content/widgets.h"
#include "platform/engine/engine.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_roster.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace tq::content {

namespace {
constexpr float kMarker = 7.f;  // canvas units
const Vec4 kPrey(0.96f, 0.92f, 0.80f, 1.f);
const Vec4 kPredator(0.95f, 0.18f, 0.12f, 1.f);

// Pixels outside the image are dropped, so callers may draw over the border without checking.
// Adding 0.5 rounds to the nearest byte: 0.5 becomes 128.
void put(Image& img, int x, int y, const Vec4& c) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                           static_cast<std::size_t>(x)) * 4;
    for (int k = 0; k < 4; ++k)
        img.rgba[i + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(std::clamp(c[k], 0.f, 1.f) * 255.f + 0.5f);
}
}  // namespace

// A floor of 0.3 keeps the picture readable: a light of 0 gives 0.3, a light of 1 gives 1.
Vec3 minimapTint(const LevelEntry& entry) { return Vec3(0.3f) + 0.7f * levelLightTint(entry); }

std::shared_ptr<Image> minimapPicture(const LevelEntry& entry, const Heightmap& g,
                                      const GameObject* place, int pixels) {
    auto img = std::make_shared<Image>(pixels, pixels);
    // The ground is taken as square, its width serving both axes. 160 m over 128 pixels makes a
    // step of 1.25 m.
    const float size = g.width(), step = size / static_cast<float>(pixels);
    const Vec3 light = glm::normalize(Vec3(-0.5f, 1.f, 0.4f));
    for (int py = 0; py < pixels; ++py)
        for (int px = 0; px < pixels; ++px) {
            const float x = g.origin.x + (static_cast<float>(px) + 0.5f) * step;
            // Row 0 is the top of the image, so it takes the largest z; the half samples the
            // pixel's centre. With origin -80, size 160 and step 1.25, row 0 reads z = 79.375.
            const float z = g.origin.z + size - (static_cast<float>(py) + 0.5f) * step;
            const float h = g.sample(x, z);
            const float dx = g.sample(x + 1.f, z) - g.sample(x - 1.f, z);
            const float dz = g.sample(x, z + 1.f) - g.sample(x, z - 1.f);
            // The differences span 2 m, hence the 2 in y: it gives the true slope without
            // dividing. Level ground yields (0, 1, 0).
            const Vec3 n = glm::normalize(Vec3(-dx, 2.f, -dz));
            Vec4 c = levelGroundColor(entry, {x, h, z}, n);
            // Hill shading, so ridges and the pit's walls read from above.
            c = Vec4(Vec3(c) * (0.55f + 0.6f * std::max(0.f, glm::dot(n, light))), 1.f);
            // The shading factor runs from 0.55 to 1.15, so a bright colour may pass 1 here; put
            // clamps it.
            put(*img, px, py, c);
        }
    // Water: the pond, the quarry's lake, the river's channel.
    auto water = [&](float x, float z) {
        // The inverse of the pixel-to-world step: a pixel's centre comes back as px + 0.5, and the
        // cast cuts that to px.
        const float lx = (x - g.origin.x) / step, lz = (g.origin.z + size - z) / step;
        put(*img, static_cast<int>(lx), static_cast<int>(lz), Vec4(0.16f, 0.36f, 0.52f, 1.f));
    };
    // A second pass, so water replaces the shaded ground colour instead of being shaded itself.
    for (int py = 0; py < pixels; ++py)
        for (int px = 0; px < pixels; ++px) {
            const float x = g.origin.x + (static_cast<float>(px) + 0.5f) * step;
            const float z = g.origin.z + size - (static_cast<float>(py) + 0.5f) * step;
            bool wet = false;
            if (entry.pond.present)
                wet = std::hypot(x - entry.pond.x, z - entry.pond.z) < entry.pond.radius;
            const LevelPit& p = entry.terrain.pit;
            if (p.present && p.lake) wet = wet || std::hypot(x - p.x, z - p.z) < p.radius * 0.42f;
            if (entry.terrain.river.present) {
                const LevelRiver& r = entry.terrain.river;
                // The channel's middle swings along z as a sine of 90 m wavelength, its phase
                // taken from the seed.
                const float c = r.offset + r.sway * std::sin(z * 6.2831853f / 90.f +
                                                             static_cast<float>(entry.terrain.seed % 7));
                // A strip 5 m long in z around crossingZ stays dry, so the crossing shows as a gap
                // in the river.
                wet = wet || (std::abs(x - c) < r.width * 0.5f && std::abs(z - r.crossingZ) > 2.5f);
            }
            if (wet) water(x, z);
        }
    // Trees as dark dots.
    if (place)
        for (const auto& o : place->transform().children()) {
            // Only grandchildren of the place are looked at; a tree nested deeper or directly
            // under it gets no dot.
            for (const auto& t : o->children()) {
                const std::string& name = t->gameObject().name();
                if (name != "Pine" && name != "Birch" && name != "DeadPine") continue;
                const Vec3 p = t->position();
                const int cx = static_cast<int>((p.x - g.origin.x) / step);
                const int cy = static_cast<int>((g.origin.z + size - p.z) / step);
                const Vec4 dark = name == "Birch"      ? Vec4(0.30f, 0.42f, 0.16f, 1.f)
                                  : name == "DeadPine" ? Vec4(0.26f, 0.23f, 0.20f, 1.f)
                                                       : Vec4(0.08f, 0.20f, 0.10f, 1.f);
                // The test keeps the centre and its four direct neighbours, a plus of five pixels;
                // corners sum to 2 and drop out.
                for (int oy = -1; oy <= 1; ++oy)
                    for (int ox = -1; ox <= 1; ++ox)
                        if (ox * ox + oy * oy < 2) put(*img, cx + ox, cy + oy, dark);
            }
        }
    // The level's light: dusk warms and dims the picture, night darkens it
    // and turns it blue, never so far that the ground stops reading. The
    // markers drawn over it keep their own colours, so they stand out more.
    const Vec3 tint = minimapTint(entry);
    // Runs last so that water and trees are dimmed too. Alpha, the fourth byte, is left alone.
    for (std::size_t i = 0; i < img->rgba.size(); i += 4)
        for (std::size_t k = 0; k < 3; ++k)
            img->rgba[i + k] = static_cast<std::uint8_t>(
                std::lround(static_cast<float>(img->rgba[i + k]) * tint[static_cast<int>(k)]));
    img->version = 1;
    return img;
}

// worldMin.y holds a z. With side 150, worldSize 160 and worldMin (-80, -80), world (0, 0) maps to
// (75, 75). Points off the ground give results outside the square; lateUpdate clamps them.
Vec2 Minimap::toMap(float x, float z) const {
    const float k = side / worldSize;
    return {(x - worldMin.x) * k, side - (z - worldMin.y) * k};
}

std::size_t Minimap::shownMarkers() const {
    std::size_t n = 0;
    for (const auto& m : markers)
        if (m && m->activeSelf()) ++n;
    return n;
}

void Minimap::lateUpdate() {
    // Clamps a marker's centre, before the half-size shift, so something beyond the ground sticks
    // to the edge with half its marker overhanging.
    auto clampIn = [this](Vec2 p) { return glm::clamp(p, Vec2(0.f), Vec2(side)); };
    if (GameObject* p = player.get(); p && you) {
        const Vec3 at = p->transform().position();
        const Vec2 m = clampIn(toMap(at.x, at.z));
        // Half of the player marker's 1.2 * kMarker size, to centre it on the point.
        you->anchoredPosition = m - Vec2(kMarker * 0.6f);
        Vec3 f = view ? view->transform().forward() : p->transform().forward();
        // Map y grows downwards while +z points up the picture, hence the minus.
        Vec2 dir(f.x, -f.z);
        // Looking straight up or down leaves almost no horizontal part; skipping the division then
        // lets the dots gather on the player.
        if (glm::length(dir) > 1e-4f) dir = glm::normalize(dir);
        // The dots sit 7, 12 and 17 units ahead; 1.5 is half a dot's size.
        for (std::size_t i = 0; i < facing.size(); ++i)
            if (facing[i])
                facing[i]->anchoredPosition =
                    clampIn(m + dir * (7.f + 5.f * static_cast<float>(i))) - Vec2(1.5f);
    }
    if (!roster) roster = engine().findObjectOfType<NpcRoster>();
    NpcRoster* r = roster.get();
    if (!r || !markerParent) return;
    std::size_t used = 0;
    // Markers go out afresh each frame in roster order and belong to no particular animal, so
    // position and colour must both be set every time.
    for (const auto& ref : r->npcs) {
        NpcAgent* a = ref.get();
        if (!a || !a->gameObject().activeInHierarchy()) continue;
        // The pool grows only when the living outnumber the markers made so far.
        if (used == markers.size()) {
            GameObject& m = widgets::panel(engine(), "Animal", *markerParent, ui::anchor::kTopLeft,
                                           {kMarker, kMarker});
            m.addComponent<ui::Image>();
            markers.emplace_back(&m);
        }
        GameObject& m = *markers[used++];
        if (!m.activeSelf()) m.setActive(true);
        const Vec3 at = a->transform().position();
        m.getComponent<ui::RectTransform>()->anchoredPosition =
            clampIn(toMap(at.x, at.z)) - Vec2(kMarker * 0.5f);
        m.getComponent<ui::Image>()->color = a->factionNum == 1 ? kPrey : kPredator;
    }
    // Spare markers are hidden and kept for reuse: with five made and three animals living, the
    // last two go dark.
    for (std::size_t i = used; i < markers.size(); ++i)
        if (markers[i] && markers[i]->activeSelf()) markers[i]->setActive(false);
}

Minimap& buildMinimap(Engine& e, GameObject& parent, const LevelEntry& entry,
                      const Heightmap& ground, const GameObject* place, float side) {
    GameObject& picture = widgets::panel(e, "Picture", parent, ui::anchor::kTopLeft, {side, side});
    ui::Image& img = picture.addComponent<ui::Image>();
    img.texture = minimapPicture(entry, ground, place, 128);
    Minimap& map = parent.addComponent<Minimap>();
    map.side = side;
    // These must be the same width and origin the picture was painted from, or markers drift off
    // the terrain.
    map.worldSize = ground.width();
    map.worldMin = Vec2(ground.origin.x, ground.origin.z);
    map.markerParent = &picture;
    for (int i = 0; i < 3; ++i) {
        GameObject& dot = widgets::panel(e, "Facing", picture, ui::anchor::kTopLeft, {3.f, 3.f},
                                         {0.f, 0.f}, Vec4(1.f, 0.9f, 0.2f, 0.9f));
        map.facing.emplace_back(dot.getComponent<ui::RectTransform>());
    }
    GameObject& you = widgets::panel(e, "You", picture, ui::anchor::kTopLeft,
                                     {kMarker * 1.2f, kMarker * 1.2f}, {0.f, 0.f},
                                     Vec4(1.f, 0.9f, 0.2f, 1.f));
    map.you = you.getComponent<ui::RectTransform>();
    return map;
}

}  // namespace tq::content
