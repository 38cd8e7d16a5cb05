/*
 * Draws the art of the between-mission screens in code and assembles their widgets from it. Small
 * signed-distance functions give each pixel its edge opacity, and the finished images are kept in
 * function statics, so a shape is computed once and then shared. The widget builders put those
 * images on panels and labels from the widgets helpers, setting colour per use. The larger pieces
 * build on the smaller: the coin badge is a card, an icon and a text, and the spinner's dots are a
 * fully rounded image.
 */
#include "content/front_style.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "content/widgets.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/ui/text.h"

namespace tq::content::front {

namespace {

namespace anchor = ui::anchor;

// Colours come in as 0 to 1 floats and are clamped here, so callers may brighten past 1. Pixels
// outside the image are dropped.
void put(Image& img, int x, int y, Vec4 c) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    // Rows run from the top, four bytes a pixel: in a 64 wide image, pixel (2, 1) starts at byte
    // (64 + 2) * 4 = 264.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                           static_cast<std::size_t>(x)) * 4;
    img.rgba[i] = static_cast<std::uint8_t>(std::clamp(c.r, 0.f, 1.f) * 255.f);
    img.rgba[i + 1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.f, 1.f) * 255.f);
    img.rgba[i + 2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.f, 1.f) * 255.f);
    img.rgba[i + 3] = static_cast<std::uint8_t>(std::clamp(c.a, 0.f, 1.f) * 255.f);
}

// Signed distance to a rounded box centred at the origin.
float roundBox(float px, float py, float hx, float hy, float r) {
    // The box is shrunk by r and the radius taken off at the end, which rounds the corners. At the
    // centre of a box with half sizes 20 and 16 and r 4, q is (-16, -12), giving -12 - 4 = -16:
    // the nearest edge is 16 away, negative meaning inside.
    const float qx = std::abs(px) - hx + r, qy = std::abs(py) - hy + r;
    const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

// Turns a distance in pixels into opacity over a ramp one pixel wide: 1 at half a pixel inside,
// 0.5 on the edge, 0 at half a pixel outside. This smooths the outlines.
float coverage(float d) { return std::clamp(0.5f - d, 0.f, 1.f); }

}  // namespace

std::shared_ptr<const Image> roundedImage(int w, int h, int radius) {
    static std::map<std::tuple<int, int, int>, std::shared_ptr<const Image>> cache;
    // Indexing inserts an empty pointer for a new size, filled at the end. Entries are never
    // dropped, so each distinct size and radius costs an image for the rest of the run.
    auto& slot = cache[{w, h, radius}];
    if (slot) return slot;
    auto img = std::make_shared<Image>(w, h, 0u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples are taken at pixel centres, hence the half, and moved so that the box is
            // centred on the origin.
            const float d = roundBox(x + 0.5f - w * 0.5f, y + 0.5f - h * 0.5f, w * 0.5f, h * 0.5f,
                                     static_cast<float>(radius));
            // A soft top light and a darker lower edge give the cards depth.
            const float shade = 1.f - 0.18f * (static_cast<float>(y) / static_cast<float>(h));
            // The outer 2.5 pixels are brightened. Near the top this clamps to white in put; near
            // the bottom, where shade is about 0.82, the rim reaches about 0.94 and stands out.
            const float rim = d > -2.5f ? 1.15f : 1.f;
            put(*img, x, y, Vec4(shade * rim, shade * rim, shade * rim, coverage(d)));
        }
    slot = img;
    return slot;
}

std::shared_ptr<const Image> coinImage() {
    static std::shared_ptr<const Image> img = [] {
        auto c = std::make_shared<Image>(64, 64, 0u);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float dx = x + 0.5f - 32.f, dy = y + 0.5f - 32.f;
                const float r = std::sqrt(dx * dx + dy * dy);
                // A disc of radius 30 in a 64 pixel square leaves a 2 pixel margin, room for the
                // smoothed edge.
                const float a = coverage(r - 30.f);
                if (a <= 0.f) continue;
                Vec4 col = r > 24.f ? Vec4(0.86f, 0.58f, 0.10f, a) : Vec4(1.f, 0.80f, 0.25f, a);
                if (r > 20.f && r < 22.f) col = Vec4(0.80f, 0.52f, 0.08f, a);
                // A raised "T" for Timberline.
                if ((std::abs(dx) < 9.f && dy > -11.f && dy < -6.f) ||
                    (std::abs(dx) < 2.6f && dy > -11.f && dy < 11.f))
                    col = Vec4(0.78f, 0.48f, 0.06f, a);
                // Light falls from the upper left, as y grows downward: at (-20, -20) from the
                // centre the factor is about 1.16, at (20, 20) about 0.84.
                const float light = 1.f - 0.25f * (dy + dx) / 64.f;
                put(*c, x, y, Vec4(col.r * light, col.g * light, col.b * light, col.a));
            }
        return c;
    }();
    return img;
}

std::shared_ptr<const Image> lockImage() {
    static std::shared_ptr<const Image> img = [] {
        auto c = std::make_shared<Image>(64, 64, 0u);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float body = roundBox(px - 32.f, py - 42.f, 20.f, 16.f, 4.f);
                // Distance to a circle's line, less half its thickness: a ring of radius 12 and 7
                // pixels thick, centred at (32, 26).
                const float ring = std::abs(std::sqrt((px - 32.f) * (px - 32.f) +
                                                      (py - 26.f) * (py - 26.f)) - 12.f) - 3.5f;
                // From y 30 down the distance is held at 1 or more, which coverage turns to 0, so
                // only the arch remains. The body starts at y 26, so the cut ends lie behind it.
                const float shackle = py < 30.f ? ring : std::max(ring, 1.f);
                const float hole = roundBox(px - 32.f, py - 42.f, 3.f, 6.f, 3.f);
                float a = std::max(coverage(body), coverage(shackle));
                // The keyhole is thinned to a quarter of the opacity, letting what is behind the
                // icon show through.
                if (coverage(hole) > 0.5f && body < 0.f) a *= 0.25f;
                if (a > 0.f) put(*c, x, y, Vec4(0.95f, 0.86f, 0.55f, a));
            }
        return c;
    }();
    return img;
}

std::shared_ptr<const Image> checkImage() {
    static std::shared_ptr<const Image> img = [] {
        auto c = std::make_shared<Image>(64, 64, 0u);
        auto seg = [](float px, float py, float ax, float ay, float bx, float by) {
            const float vx = bx - ax, vy = by - ay;
            // The nearest point on the segment: t is clamped so that past either end the distance
            // is to the end point, which gives round caps. The two ends must differ, or this
            // divides by zero.
            const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy),
                                       0.f, 1.f);
            const float dx = px - ax - t * vx, dy = py - ay - t * vy;
            return std::sqrt(dx * dx + dy * dy);
        };
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float disc = std::sqrt((px - 32.f) * (px - 32.f) + (py - 32.f) * (py - 32.f));
                // The smaller of two segment distances joins the strokes at (28, 44); taking off 4
                // makes them 8 pixels wide.
                const float mark = std::min(seg(px, py, 17.f, 33.f, 28.f, 44.f),
                                            seg(px, py, 28.f, 44.f, 48.f, 21.f)) - 4.f;
                const float a = coverage(disc - 30.f);
                if (a <= 0.f) continue;
                const Vec4 col = coverage(mark) > 0.5f ? Vec4(1.f) : Vec4(0.22f, 0.66f, 0.30f, 1.f);
                put(*c, x, y, Vec4(col.r, col.g, col.b, a));
            }
        return c;
    }();
    return img;
}

GameObject& screenCanvas(Engine& e, std::string name, int sortOrder) {
    GameObject& c = widgets::canvas(e, std::move(name), sortOrder);
    // Scale follows height alone. The pointer is used unchecked, so widgets::canvas has to supply
    // the ui::Canvas.
    c.getComponent<ui::Canvas>()->matchWidthOrHeight = 1.f;
    return c;
}

void backdrop(Engine& e, GameObject& canvas) {
    static std::shared_ptr<const Image> sky = [] {
        auto img = std::make_shared<Image>(256, 144, 0xff000000u);
        // The three weights add up to 1, so a ridge strays at most `a` from its base line: the far
        // one stays between 0.47 and 0.63 of the height.
        auto ridge = [](float x, float f, float p, float a) {
            return a * (std::sin(x * f + p) * 0.6f + std::sin(x * f * 2.3f + p * 1.7f) * 0.3f +
                        std::sin(x * f * 5.1f + p * 0.3f) * 0.1f);
        };
        for (int y = 0; y < 144; ++y)
            for (int x = 0; x < 256; ++x) {
                const float v = y / 143.f, u = x / 255.f;
                // Dusk sky: amber low, deep teal high.
                Vec4 col = glm::mix(Vec4(0.10f, 0.20f, 0.25f, 1.f), Vec4(0.85f, 0.55f, 0.30f, 1.f),
                                    std::pow(v, 1.6f));
                const float far = 0.55f + ridge(u * 6.28f, 1.3f, 0.4f, 0.08f);
                const float near = 0.68f + ridge(u * 6.28f, 2.1f, 2.0f, 0.06f);
                // Pines: a saw-tooth tree line.
                const float saw = std::abs(std::fmod(u * 48.f, 1.f) - 0.5f) * 2.f;
                // Each tooth peaks at its middle, where saw is 0, raising the line by 0.09; the
                // slow sine keeps the tops uneven.
                const float trees = 0.80f - 0.09f * (1.f - saw) - 0.02f * std::sin(u * 37.f);
                // Painted back to front, each test overwriting the last, so the order matters: at
                // the bottom all three pass and the trees win.
                if (v > far) col = Vec4(0.20f, 0.27f, 0.30f, 1.f);
                if (v > near) col = Vec4(0.12f, 0.19f, 0.20f, 1.f);
                if (v > trees) col = Vec4(0.05f, 0.10f, 0.09f, 1.f);
                put(*img, x, y, col);
            }
        return img;
    }();
    GameObject& bg = e.createObject("Backdrop", &canvas.transform());
    bg.addComponent<ui::RectTransform>().stretch();
    auto& image = bg.addComponent<ui::Image>();
    image.texture = sky;
    image.raycastTarget = false;
}

GameObject& screen(Engine& e, std::string name, GameObject& parent) {
    GameObject& p = e.createObject(std::move(name), &parent.transform());
    p.addComponent<ui::RectTransform>().stretch();
    return p;
}

GameObject& dimmer(Engine& e, std::string name, GameObject& parent, float alpha) {
    return widgets::cover(e, std::move(name), parent, Vec4(0.02f, 0.03f, 0.03f, alpha));
}

GameObject& card(Engine& e, std::string name, GameObject& parent, Vec2 at, Vec2 size, Vec2 offset,
                 Vec4 color) {
    GameObject& c = widgets::panel(e, std::move(name), parent, at, size, offset, Vec4(0.f));
    auto& image = c.addComponent<ui::Image>();
    image.color = color;
    // The image is made at the card's own size, so the 18 pixel corners are not stretched with its
    // shape. It is grey, leaving the hue to `color`.
    image.texture = roundedImage(static_cast<int>(size.x), static_cast<int>(size.y), 18);
    return c;
}

GameObject& icon(Engine& e, std::string name, GameObject& parent,
                 std::shared_ptr<const Image> image, Vec2 at, Vec2 size, Vec2 offset, Vec4 color) {
    GameObject& o = widgets::panel(e, std::move(name), parent, at, size, offset);
    auto& img = o.addComponent<ui::Image>();
    img.texture = std::move(image);
    img.color = color;
    img.raycastTarget = false;
    return o;
}

ui::Button& button(Engine& e, std::string name, GameObject& parent, Component& target,
                   std::string operation, std::string caption, Vec2 at, Vec2 size, Vec2 offset,
                   Vec4 color, float fontSize) {
    GameObject& b = widgets::panel(e, std::move(name), parent, at, size, offset);
    auto& image = b.addComponent<ui::Image>();
    image.color = color;
    // Half the height is the largest radius that fits: a button 30 high gets 15 and round ends,
    // one 60 high gets 22.
    image.texture = roundedImage(static_cast<int>(size.x), static_cast<int>(size.y),
                                 static_cast<int>(std::min(size.y * 0.5f, 22.f)));
    ui::Button& button = b.addComponent<ui::Button>();
    button.bind(target, std::move(operation));
    // A fontSize of 0 means fit to the height: 60 high gives 25.2, and the 34 cap takes over from
    // about 81.
    ui::Text& t = widgets::label(e, "Text", b, std::move(caption),
                                 fontSize > 0.f ? fontSize : std::min(size.y * 0.42f, 34.f),
                                 anchor::kCenter, size);
    t.face = ui::FontFace::Bold;
    t.color = kInk;
    return button;
}

ui::Text& text(Engine& e, std::string name, GameObject& parent, std::string s, float size, Vec2 at,
               Vec2 box, Vec2 offset, Vec4 color, bool bold, ui::Align align) {
    ui::Text& t = widgets::label(e, std::move(name), parent, std::move(s), size, at, box, offset,
                                 align, color);
    if (bold) t.face = ui::FontFace::Bold;
    return t;
}

void title(Engine& e, GameObject& parent, Vec2 offset, float size) {
    // The height is shared out exactly, 1.3 sizes for the name at the top and 0.6 for the tagline
    // at the bottom, so the two boxes do not overlap.
    GameObject& g = widgets::panel(e, "Logo", parent, anchor::kTop, {1240.f, size * 1.9f}, offset);
    text(e, "Shadow", g, "TIMBERLINE QUARRY", size, anchor::kTop, {1240.f, size * 1.3f},
         {3.f, 3.f}, Vec4(0.f, 0.f, 0.f, 0.6f), true);
    text(e, "Name", g, "TIMBERLINE QUARRY", size, anchor::kTop, {1240.f, size * 1.3f}, {0.f, 0.f},
         kGold, true);
    text(e, "Tagline", g, "H U N T I N G   S E A S O N", size * 0.32f, anchor::kBottom,
         {1240.f, size * 0.6f}, {0.f, 0.f}, kPale, true);
}

ui::Text& coinBadge(Engine& e, std::string textName, GameObject& parent, Vec2 at, Vec2 offset) {
    GameObject& b = card(e, "CoinBadge", parent, at, {230.f, 56.f}, offset,
                         Vec4(0.05f, 0.07f, 0.08f, 0.85f));
    icon(e, "Coin", b, coinImage(), anchor::kLeft, {44.f, 44.f}, {8.f, 0.f});
    // Shows "0" until the caller writes the real count through the returned text.
    return text(e, std::move(textName), b, "0", 30.f, anchor::kRight, {160.f, 50.f}, {-14.f, 0.f},
                kGold, true, ui::Align::MiddleRight);
}

void SpinnerDots::update() {
    // At 0 the rotation is left untouched, so whatever else turns the object is not disturbed.
    if (selfSpin == 0.f) return;
    Transform& t = transform();
    t.setRotation(math::angleAxis(time().deltaTime * selfSpin, Vec3(0.f, 0.f, 1.f)) * t.rotation());
}

void SpinnerDots::draw(ui::DrawBuilder& out, const ui::Rect& pixels, float, const Vec4& tint) {
    static const std::shared_ptr<const Image> dot = roundedImage(32, 32, 16);
    const float angle = glm::radians(transform().eulerAngles().z);
    const Vec2 c = pixels.center();
    // On a 100 pixel square the ring has radius 40 and the largest dot is 16 across, reaching 48
    // from the centre and so staying inside.
    const float radius = std::min(pixels.size.x, pixels.size.y) * 0.40f;
    const float d = std::min(pixels.size.x, pixels.size.y) * 0.16f;
    constexpr int kDots = 10;
    for (int i = 0; i < kDots; ++i) {
        // Screen y points down, so a positive z turn runs anticlockwise.
        const float a = angle + static_cast<float>(i) * 6.2831853f / kDots;
        const Vec2 p = c + Vec2(std::cos(a), -std::sin(a)) * radius;
        // Dot 0 is faintest and dot 9 full, so in an anticlockwise turn the bright dot leads and
        // the others trail behind it. Size follows too, from 0.66 of d up to d.
        const float fade = 0.15f + 0.85f * static_cast<float>(i) / (kDots - 1);
        const float s = d * (0.6f + 0.4f * fade);
        Vec4 col = dotColor * tint * color;
        col.a *= fade;
        out.quad(ui::Texture{dot, 0, false}, ui::Rect{p - Vec2(s * 0.5f), Vec2(s)}, ui::kFullUv,
                 col);
    }
}

}  // namespace tq::content::front
