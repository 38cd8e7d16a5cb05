/*
 * Tracks one pointer from press to release and runs the bound operations when it is let go over
 * the button. Pointer clicks and direct calls both go through click(), which asks refusal() first.
 */
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/canvas.h"

namespace tq::ui {

// Bindings are appended without a check for duplicates, so binding the same operation twice runs
// it twice per click.
Button& Button::bind(Component& target, std::string operation) {
    bindings_.push_back({Ref<Component>(&target), std::move(operation)});
    return *this;
}

bool Button::boundTo(std::string_view operation) const {
    return std::any_of(bindings_.begin(), bindings_.end(),
                       [&](const Binding& b) { return b.operation == operation; });
}

// The first reason that applies is given. click() treats a non-empty string as a no, so a new
// check added here also blocks clicks.
std::string Button::refusal() const {
    const std::string name = "button \"" + gameObject().name() + "\"";
    if (destroyed()) return name + " is destroyed";
    if (!gameObject().activeInHierarchy())
        return name + " is hidden (its object or a parent is inactive)";
    if (!enabled()) return name + " is disabled";
    if (!interactable) return name + " is not interactable";
    if (const Canvas* m = Canvas::coveringModal(gameObject()))
        return name + " is covered by \"" + m->gameObject().name() + "\"";
    return {};
}

bool Button::click() {
    if (!refusal().empty()) return false;
    // Copy: a handler may rebind or destroy this button.
    const std::vector<Binding> bindings = bindings_;
    for (const Binding& b : bindings) {
        if (Component* t = b.target.get())
            t->call(b.operation);
        else
            log().error("button \"" + gameObject().name() + "\": the target of \"" + b.operation +
                        "\" is gone");
    }
    return true;
}

Vec4 Button::tint() const {
    if (!interactable) return disabledColor;
    return pressed() ? pressedColor : normalColor;
}

// A second finger cannot take over a press in progress.
void Button::pointerDown(const PointerEvent& e) {
    if (pressed_ || !interactable) return;
    pressed_ = true;
    pressedOver_ = true;
    pointer_ = e.id;
}

void Button::pointerDrag(const PointerEvent& e) {
    if (pressed_ && e.id == pointer_) pressedOver_ = e.over();
}

// The press ends before the handlers run, so they see the button released.
void Button::pointerUp(const PointerEvent& e) {
    if (!pressed_ || e.id != pointer_) return;
    pressed_ = false;
    // Released off the button: the player changed their mind.
    if (e.over()) click();
}

// Drops the press, so a later lift does not click.
void Button::onDisable() { pressed_ = false; }

}  // namespace tq::ui
