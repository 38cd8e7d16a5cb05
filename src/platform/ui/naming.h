#pragma once
// How scenes name what they build, so that scripts and tests can drive and
// read them from outside:
//   - a button's click is bound to the operation it calls, by that
//     operation's name (`GotIT`, `SetLevel7`, `ClickSoundOff`);
//   - a scene object that a component field refers to carries the field's
//     name (`CompletedPanel`, `cointext`);
//   - an entry of an array field carries the field's name and its index
//     (`Lock[0]`, `Maps[3]`), see indexed().
// Paths "Parent/Child" reach objects whose names repeat across panels.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tq {
class Engine;
class GameObject;
}  // namespace tq

namespace tq::ui {

class Button;

// "Lock[0]": the name of entry `index` of the array field `field`.
std::string indexed(std::string_view field, std::size_t index);

// Objects named `nameOrPath`, or at the path "A/B/C" starting at any level
// of the hierarchy (not only a root); hidden ones included, creation order.
std::vector<GameObject*> findObjects(const Engine& engine, std::string_view nameOrPath);
// The first shown one of findObjects, else the first hidden one, else null.
GameObject* findObject(const Engine& engine, std::string_view nameOrPath);

// Every button bound to `operation`, hidden ones included, in creation order.
std::vector<Button*> buttonsBoundTo(const Engine& engine, std::string_view operation);

// The button a player-like click on `name` presses: a shown, interactable
// button bound to the operation `name`; else the button on the object named
// `name` (or at the path "Parent/Child"). `button` is null when there is none
// that takes clicks, and `why` then says what was found instead.
struct ButtonLookup {
    Button* button = nullptr;
    std::string why;
};
ButtonLookup findButtonToClick(const Engine& engine, std::string_view name);

}  // namespace tq::ui
