/*
 * Makes the basic UI objects that the scene builders put together. Each helper creates an object,
 * sets its layout before its graphic, and returns a reference to the object or its main component
 * for the caller to adjust further. The button is made from the panel and label helpers, so a
 * change to either shows in buttons too.
 */
#include "content/widgets.h"

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::content::widgets {

GameObject& canvas(Engine& e, std::string name, int sortOrder) {
    GameObject& c = e.createObject(std::move(name));
    c.addComponent<ui::Canvas>().sortOrder = sortOrder;
    return c;
}

GameObject& panel(Engine& e, std::string name, GameObject& parent, Vec2 at, Vec2 size, Vec2 offset,
                  Vec4 color) {
    GameObject& p = e.createObject(std::move(name), &parent.transform());
    p.addComponent<ui::RectTransform>().place(at, size, offset);
    // An invisible group gets no Image at all, which leaves callers free to add one of their own,
    // as the round touch buttons do.
    if (color.a > 0.f) p.addComponent<ui::Image>().color = color;
    return p;
}

GameObject& cover(Engine& e, std::string name, GameObject& parent, Vec4 color) {
    GameObject& p = e.createObject(std::move(name), &parent.transform());
    p.addComponent<ui::RectTransform>().stretch();
    // Unlike a panel, a cover has an Image even at zero alpha.
    p.addComponent<ui::Image>().color = color;
    return p;
}

ui::Text& label(Engine& e, std::string name, GameObject& parent, std::string text, float fontSize,
                Vec2 at, Vec2 size, Vec2 offset, ui::Align align, Vec4 color) {
    GameObject& o = e.createObject(std::move(name), &parent.transform());
    o.addComponent<ui::RectTransform>().place(at, size, offset);
    ui::Text& t = o.addComponent<ui::Text>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    t.alignment = align;
    t.color = color;
    return t;
}

ui::Button& button(Engine& e, std::string name, GameObject& parent, Component& target,
                   std::string operation, std::string caption, Vec2 at, Vec2 size, Vec2 offset,
                   Vec4 color) {
    GameObject& b = panel(e, std::move(name), parent, at, size, offset, color);
    ui::Button& button = b.addComponent<ui::Button>();
    button.bind(target, std::move(operation));
    // The caption scales with the button: a height of 52 gives a font size of 23.4. Its box is the
    // button's full size, so the default alignment centres it.
    ui::Text& t =
        label(e, "Text", b, std::move(caption), size.y * 0.45f, ui::anchor::kCenter, size);
    t.face = ui::FontFace::Bold;
    t.color = Vec4(0.1f, 0.08f, 0.06f, 1.f);
    return button;
}

}  // namespace tq::content::widgets
