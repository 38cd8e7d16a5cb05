#pragma once
// The look shared by the screens between missions: a dusk-forest backdrop,
// rounded cards and buttons, coin and lock icons, a spinner. Layouts are in
// canvas units of a 1280x720 screen that keeps its height (wider phones get
// more room at the sides). The top-right 340x70 and bottom-right 320x270
// corners stay free of controls: banners show there.

#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/image.h"
#include "platform/ui/font.h"
#include "platform/ui/graphic.h"

namespace tq::ui {
class Button;
class Text;
}  // namespace tq::ui

namespace tq::content::front {

inline const Vec4 kGold(0.98f, 0.76f, 0.22f, 1.f);
inline const Vec4 kOrange(0.95f, 0.55f, 0.16f, 1.f);
inline const Vec4 kGreen(0.35f, 0.72f, 0.34f, 1.f);
inline const Vec4 kRed(0.80f, 0.28f, 0.22f, 1.f);
inline const Vec4 kSlate(0.30f, 0.38f, 0.42f, 1.f);
inline const Vec4 kCard(0.08f, 0.12f, 0.13f, 0.92f);
inline const Vec4 kInk(0.10f, 0.08f, 0.06f, 1.f);
inline const Vec4 kPale(0.92f, 0.94f, 0.90f, 1.f);

// A canvas that keeps the reference height.
GameObject& screenCanvas(Engine& e, std::string name, int sortOrder = 0);
// Sky gradient, far ridges and a tree line over the whole canvas.
void backdrop(Engine& e, GameObject& canvas);
// A group over the whole parent (a page, a panel of the screen).
GameObject& screen(Engine& e, std::string name, GameObject& parent);
// A dimmed full-screen layer (modal panels sit on it).
GameObject& dimmer(Engine& e, std::string name, GameObject& parent, float alpha = 0.7f);
// A rounded card.
GameObject& card(Engine& e, std::string name, GameObject& parent, Vec2 at, Vec2 size,
                 Vec2 offset, Vec4 color = kCard);
// A rounded button with a bold caption, bound to target's `operation`.
ui::Button& button(Engine& e, std::string name, GameObject& parent, Component& target,
                   std::string operation, std::string caption, Vec2 at, Vec2 size, Vec2 offset,
                   Vec4 color = kOrange, float fontSize = 0.f);
ui::Text& text(Engine& e, std::string name, GameObject& parent, std::string s, float size,
               Vec2 at, Vec2 box, Vec2 offset, Vec4 color = kPale, bool bold = false,
               ui::Align align = ui::Align::MiddleCenter);
// The game's title lettering.
void title(Engine& e, GameObject& parent, Vec2 offset, float size);
// A coin counter: coin icon and a text, which is returned.
ui::Text& coinBadge(Engine& e, std::string textName, GameObject& parent, Vec2 at, Vec2 offset);
// An icon image object.
GameObject& icon(Engine& e, std::string name, GameObject& parent,
                 std::shared_ptr<const Image> image, Vec2 at, Vec2 size, Vec2 offset,
                 Vec4 color = Vec4(1.f));

std::shared_ptr<const Image> coinImage();
std::shared_ptr<const Image> lockImage();
std::shared_ptr<const Image> checkImage();
std::shared_ptr<const Image> roundedImage(int w, int h, int radius);

// Dots on a ring, turned by its object's world z angle.
class SpinnerDots : public ui::Graphic {
  public:
    Vec4 dotColor = kGold;
    // Degrees a game second it turns by itself (0: something else turns it).
    float selfSpin = 0.f;
    void draw(ui::DrawBuilder& out, const ui::Rect& pixels, float scale, const Vec4& tint) override;

  protected:
    void update() override;
};

}  // namespace tq::content::front
