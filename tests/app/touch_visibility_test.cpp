// The touch controls follow the device the player last used, driven through
// the window's event handling: a finger shows them, mouse motion, a key or a
// gamepad button hides them; the pause button and auto-fire toggle stay.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/sdl/sdl_input.h"
#include "platform/ui/naming.h"
#include "progress/mission/mission_flow.h"

namespace tq::test {
namespace {

// The type is the only thing that differs between the down and the up, so both carry the same
// touch and finger ids and describe one contact. SDL gives finger positions as fractions of the
// window, so (0.5, 0.1) is the middle of its top edge area.
SDL_Event finger(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = 1;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.1f;
    return e;
}

SDL_Event mouseMotion() {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 300;
    e.motion.y = 200;
    // A non-zero xrel makes this an actual movement, not just a report of where the pointer is.
    e.motion.xrel = 4;
    return e;
}

SDL_Event key() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_w;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    return e;
}

SDL_Event padButton() {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    return e;
}

// The events go in together, in order, before any frame runs; touchShown is the state expected
// once the frames after them are done.
struct Step {
    const char* what;
    std::vector<SDL_Event> events;
    bool touchShown;
};

TEST(TouchVisibility, FollowsTheLastDevice) {
    Engine engine{5};
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    ASSERT_TRUE(engine.loadSceneNow(content::kHuntingScene));
    engine.step(1.0 / 60.0);
    engine.findObjectOfType<MissionFlow>()->GotIT();
    sdl::InputBackend devices;
    // One engine and one backend serve the whole list, so the order matters. A finger comes before
    // the mouse, key and gamepad rows, which makes hiding a real change there rather than a
    // leftover from the row above.
    const std::vector<Step> steps = {
        {"nothing touched yet", {}, false},
        {"a finger", {finger(SDL_FINGERDOWN), finger(SDL_FINGERUP)}, true},
        {"the mouse moved", {mouseMotion()}, false},
        {"a finger again", {finger(SDL_FINGERDOWN), finger(SDL_FINGERUP)}, true},
        {"a key", {key()}, false},
        {"a finger once more", {finger(SDL_FINGERDOWN), finger(SDL_FINGERUP)}, true},
        {"a gamepad button", {padButton()}, false},
    };
    for (const Step& s : steps) {
        // The finger's down and up both arrive before the next frame, so the controls must stay
        // shown after the finger has lifted.
        for (const SDL_Event& e : s.events) devices.handle(e, engine.input());
        for (int i = 0; i < 3; ++i) engine.step(1.0 / 60.0);
        for (const char* name : {"Buttons/Fire", "Captions/Fire", "Buttons/Reload", "MoveStick",
                                 "LookPad", "Buttons/NextWeapon", "Buttons/Sprint"}) {
            GameObject* o = ui::findObject(engine, std::string("HUD/ControlPanel/") + name);
            // This has to be an ASSERT, because the next line dereferences the object.
            ASSERT_NE(o, nullptr) << name;
            EXPECT_EQ(o->activeInHierarchy(), s.touchShown) << name << " after " << s.what;
        }
        for (const char* name : {"PauseButton", "AutoFireOn"}) {
            GameObject* o = ui::findObject(engine, std::string("HUD/ControlPanel/") + name);
            ASSERT_NE(o, nullptr) << name;
            EXPECT_TRUE(o->activeInHierarchy()) << name << " after " << s.what;
        }
    }
}

}  // namespace
}  // namespace tq::test
