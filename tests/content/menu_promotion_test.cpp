// The cross-promotion banners on the menu: wherever a phone's screen puts
// them, each banner lies clear of every other control (the menu's own
// promoted-app buttons above all), so a tap meant for one never lands on the
// other.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "progress/keys.h"

namespace tq::test {
namespace {

struct Screen {
    int width, height;
};

// Builds the slash-separated path from the root down by putting each parent's name in front, so a
// failure tells apart controls that share a name.
std::string pathOf(const GameObject& o) {
    std::string p = o.name();
    for (const Transform* t = o.transform().parent(); t; t = t->parent())
        p = t->gameObject().name() + "/" + p;
    return p;
}

// Walks up from the object itself, so the root counts as within itself and a hit on a banner's
// child counts as a hit on the banner.
bool within(const GameObject& o, const GameObject& root) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: with a
// spanning x 0 to 100 and b starting at x 100, 100 < 100 fails and the answer is false.
bool overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y &&
           b.min.y < a.max().y;
}

class MenuPromotion : public ::testing::TestWithParam<Screen> {};

TEST_P(MenuPromotion, BannersCoverNoOtherControl) {
    Engine engine{3};
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    ui::UiSystem& widgets = ui::UiSystem::of(engine);
    widgets.setScreenSize(GetParam().width, GetParam().height);
    ASSERT_TRUE(engine.loadSceneNow(std::string(scenes::kMenu)));
    engine.step(1.0 / 60.0);
    // Names gathered over all three banners. The checks in the inner loop pass trivially when no
    // button is laid out, so the set proves at the end that real controls were compared.
    std::set<std::string> checked;
    for (const char* name : {"slotA", "slotB", "slotC"}) {
        GameObject* slot = engine.findIncludingInactive(name);
        ASSERT_NE(slot, nullptr) << name;
        // Leaves just the banner under test active, so the layout and the hit tests below concern
        // it alone. The lookup has to include inactive objects because the previous round switched
        // this banner off.
        for (const char* other : {"slotA", "slotB", "slotC"})
            engine.findIncludingInactive(other)->setActive(other == std::string(name));
        engine.step(1.0 / 60.0);
        const ui::Rect* banner = nullptr;
        for (const ui::UiSystem::Element& e : widgets.layout())
            if (e.object == slot) banner = &e.pixels;
        ASSERT_NE(banner, nullptr) << name << " is not laid out";
        const ui::Rect bannerRect = *banner;
        for (const ui::UiSystem::Element& e : widgets.layout()) {
            // The banner's own parts overlap it by design, and elements without a Button take no
            // part in the comparison.
            if (within(*e.object, *slot) || !e.object->getComponent<ui::Button>()) continue;
            checked.insert(e.object->name());
            EXPECT_FALSE(overlap(bannerRect, e.pixels)) << name << " covers " << pathOf(*e.object);
            // A tap on the control reaches it.
            GameObject* hit = widgets.hitTest(e.pixels.center());
            // Fails only when the hit belongs to the banner. A control with nothing hit at its
            // centre, or with some other widget there, passes.
            EXPECT_FALSE(hit && within(*hit, *slot)) << name << " takes the taps of "
                                                      << pathOf(*e.object);
        }
        GameObject* hit = widgets.hitTest(bannerRect.center());
        EXPECT_TRUE(hit && within(*hit, *slot)) << name << " does not take its own taps";
    }
    // The menu's own promoted apps were among the controls looked at.
    EXPECT_TRUE(checked.contains("PromoOne") && checked.contains("PromoTwo") &&
                checked.contains("Play"));
}

INSTANTIATE_TEST_SUITE_P(Content, MenuPromotion,
                         ::testing::Values(Screen{1280, 720}, Screen{2400, 1080}, Screen{1600, 720},
                                           Screen{1920, 1080}),
                         [](const auto& p) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, hence an "x" between the sizes, as in 1280x720.
                             return std::to_string(p.param.width) + "x" +
                                    std::to_string(p.param.height);
                         });

}  // namespace
}  // namespace tq::test
