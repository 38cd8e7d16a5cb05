#pragma once
// A pressable widget. Its clicks are bound by the scene to operations of
// components by name (`GotIT`, `SetLevel7`), so scripts and tests can find
// a button by what it does. Not interactable, it greys itself and its
// children and takes no clicks; held down, it shows its pressed look.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/ui/pointer.h"

namespace tq::ui {

class Button : public Component, public PointerHandler {
  public:
    struct Binding {
        Ref<Component> target;
        std::string operation;
    };

    bool interactable = true;
    // Tints multiplied into the graphics of the button and its children.
    Vec4 normalColor{1.f};
    Vec4 pressedColor{0.75f, 0.75f, 0.75f, 1.f};
    Vec4 disabledColor{0.6f, 0.6f, 0.6f, 0.55f};

    // A click runs `target`'s operation `operation` (see Component::expose);
    // bindings run in the order they were made.
    Button& bind(Component& target, std::string operation);
    const std::vector<Binding>& bindings() const { return bindings_; }
    bool boundTo(std::string_view operation) const;

    // Why a click would be refused now ("... is hidden", "... is not
    // interactable"); empty when it would be taken.
    std::string refusal() const;
    // Clicks as the player would: runs the bindings. False when refused.
    bool click();

    bool pressed() const { return pressed_ && pressedOver_; }
    // The tint the button's look has now.
    Vec4 tint() const;

    void pointerDown(const PointerEvent& e) override;
    void pointerDrag(const PointerEvent& e) override;
    void pointerUp(const PointerEvent& e) override;

  protected:
    void onDisable() override;

  private:
    std::vector<Binding> bindings_;
    bool pressed_ = false;
    bool pressedOver_ = false;
    int pointer_ = 0;
};

}  // namespace tq::ui
