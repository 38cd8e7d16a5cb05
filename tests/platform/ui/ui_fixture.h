#pragma once
// A canvas on an engine of its own, and helpers to build widgets on it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace tq::ui::testing {

// Records the operations its buttons call.
class Recorder : public Component {
  public:
    std::vector<std::string> calls;

  protected:
    void onCreate() override {
        for (const char* op : {"GotIT", "SetLevel7", "ClickSoundOff"})
            expose(op, [this, op] { calls.emplace_back(op); });
    }
};

struct UiFixture : ::testing::Test {
    Engine engine;
    UiSystem& ui = UiSystem::of(engine);
    GameObject& canvasObject = engine.createObject("Canvas");
    Canvas& canvas = canvasObject.addComponent<Canvas>();
    Recorder& recorder = engine.createObject("Handlers").addComponent<Recorder>();

    GameObject& widget(const std::string& name, Vec2 at, Vec2 size, Vec2 offset = Vec2(0.f),
                       GameObject* parent = nullptr) {
        GameObject& o = engine.createObject(name, &(parent ? *parent : canvasObject).transform());
        o.addComponent<RectTransform>().place(at, size, offset);
        return o;
    }
    Button& button(const std::string& name, Vec2 at, Vec2 size, const char* op,
                   GameObject* parent = nullptr) {
        GameObject& o = widget(name, at, size, Vec2(0.f), parent);
        o.addComponent<Image>();
        Button& b = o.addComponent<Button>();
        if (op) b.bind(recorder, op);
        return b;
    }
    void frame() { engine.step(1.0 / 60.0); }
    // A finger (or the mouse) going down at `from` and up at `to`, a frame each.
    void drag(Vec2 from, Vec2 to, int id = Touch::kMouseFinger) {
        engine.input().touchDown(id, from);
        frame();
        engine.input().touchMove(id, to);
        frame();
        engine.input().touchUp(id, to);
        frame();
    }
    void tapAt(Vec2 p) { drag(p, p); }
};

}  // namespace tq::ui::testing
