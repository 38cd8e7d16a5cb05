// A screen of 200 widgets: the widget system's share of a 16.7 ms frame,
// laying out, routing a finger and building the renderer's draw list.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "frame_share.h"

namespace {

using namespace tq;

// 20 panels, each an image with four buttons (image + label) and a title:
// 20 x (1 + 4 x 2 + 1) = 200 widgets.
struct Screen {
    Engine engine;
    ui::UiSystem& ui = ui::UiSystem::of(engine);
    std::vector<ui::Text*> counters;

    Screen() {
        Engine::Batch batch(engine);
        GameObject& canvas = engine.createObject("Canvas");
        canvas.addComponent<ui::Canvas>();
        for (int p = 0; p < 20; ++p) {
            GameObject& panel =
                engine.createObject("Panel" + std::to_string(p), &canvas.transform());
            panel.addComponent<ui::RectTransform>().place(
                ui::anchor::kTopLeft, {240, 130},
                {10.f + 250.f * static_cast<float>(p % 5),
                 10.f + 140.f * static_cast<float>(p / 5)});
            panel.addComponent<ui::Image>().color = {0.1f, 0.1f, 0.1f, 0.7f};
            GameObject& title = engine.createObject("Title", &panel.transform());
            title.addComponent<ui::RectTransform>().stretch(8, 4, 8, 90);
            ui::Text& t = title.addComponent<ui::Text>();
            t.text = "Level " + std::to_string(p + 1);
            t.fontSize = 22;
            counters.push_back(&t);
            for (int b = 0; b < 4; ++b) {
                GameObject& button = engine.createObject("Button", &panel.transform());
                button.addComponent<ui::RectTransform>().place(
                    ui::anchor::kBottomLeft, {52, 40}, {8.f + 58.f * static_cast<float>(b), -8.f});
                button.addComponent<ui::Image>().color = {0.8f, 0.6f, 0.2f, 1.f};
                button.addComponent<ui::Button>().interactable = b != 3;
                GameObject& label = engine.createObject("Label", &button.transform());
                ui::Text& l = label.addComponent<ui::Text>();
                l.text = std::to_string(b + 1);
                l.alignment = ui::Align::MiddleCenter;
            }
        }
    }
};

// A frame where nothing changed but a finger is down.
void BM_Widgets200_Steady(benchmark::State& state) {
    Screen s;
    s.ui.buildDrawList();  // glyph atlases made once, as on the first frame
    s.engine.input().touchDown(0, {300, 100});
    for (auto _ : state) {
        s.engine.step(1.0 / 60.0);
        benchmark::DoNotOptimize(s.ui.drawList().batches.data());
    }
    bench::reportShareOfFrame(state);
}
BENCHMARK(BM_Widgets200_Steady);

// A frame where every panel's title changes (coin counters, timers).
void BM_Widgets200_TextsChanging(benchmark::State& state) {
    Screen s;
    s.ui.buildDrawList();
    int n = 0;
    for (auto _ : state) {
        for (ui::Text* t : s.counters) t->text = std::to_string(++n) + " COINS";
        s.engine.step(1.0 / 60.0);
        benchmark::DoNotOptimize(s.ui.drawList().batches.data());
    }
    bench::reportShareOfFrame(state);
}
BENCHMARK(BM_Widgets200_TextsChanging);

}  // namespace

BENCHMARK_MAIN();
