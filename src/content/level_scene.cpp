// The level screen: four pages of six level tiles with their locks, page
// arrows, the survival button and the loading panel.
#include <string>

#include "content/front_scenes.h"
#include "content/front_style.h"
#include "content/level_data.h"
#include "content/scenes.h"
#include "content/widgets.h"
#include "frontend/lock_manager_manager.h"
#include "frontend/menu_managr.h"
#include "frontend/text_effect.h"
#include "platform/ui/button.h"
#include "platform/ui/naming.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::content {

namespace {
namespace anchor = ui::anchor;

// A page-flip arrow: hides this page, shows the other.
void arrow(Engine& e, std::string name, GameObject& page, GameObject& to, const char* caption,
           Vec2 offset) {
    // The name with "Action" added is made here, before std::move hands the string to the button
    // below. Swapping the two calls would read a moved-from string.
    GameObject& holder = widgets::panel(e, name + "Action", page, anchor::kCenter, {1.f, 1.f});
    auto& flip = holder.addComponent<check>();
    flip.c1 = &page;
    flip.c2 = &to;
    front::button(e, std::move(name), page, flip, "Activate", caption, anchor::kCenter,
                  {72.f, 120.f}, offset, front::kSlate, 44.f);
}
}  // namespace

// Builds the screen from back to front around one manager object. The manager comes before the
// buttons because they take it as their target, and it is filled as the parts appear: scene names
// first, lock cards tile by tile, then the pages and the loading panel.
void buildLevelScene(Engine& e) {
    GameObject& canvas = front::screenCanvas(e, "Canvas");
    front::backdrop(e, canvas);
    front::dimmer(e, "Shade", canvas, 0.3f);
    auto& levels = e.createObject("LockManager").addComponent<LockManagerManager>();
    levels.Levelscene = std::string(kHuntingScene);
    levels.SrivivalScene = std::string(kSurvivalScene);

    front::button(e, "BackWeapon", canvas, levels, "BackWeapon", "BACK", anchor::kTopLeft,
                  {140.f, 56.f}, {24.f, 20.f}, front::kSlate);
    front::text(e, "Title", canvas, "SELECT A HUNT", 42.f, anchor::kTop, {700.f, 60.f},
                {0.f, 18.f}, front::kGold, true);

    // All four pages are made before any is filled, because the arrows on page p point at pages p
    // - 1 and p + 1. In a single loop the next page's pointer would still be unset.
    GameObject* pages[4];
    for (int p = 0; p < 4; ++p) {
        pages[p] = &front::screen(e, "LevelPanel" + std::to_string(p + 1), canvas);
        // Just the first page starts active; from then on the arrows swap one page for another.
        pages[p]->setActive(p == 0);
    }
    for (int p = 0; p < 4; ++p) {
        GameObject& page = *pages[p];
        front::text(e, "PageNumber", page, "PAGE " + std::to_string(p + 1) + " / 4", 22.f,
                    anchor::kCenter, {300.f, 30.f}, {-80.f, 200.f}, front::kPale, true);
        for (int k = 0; k < 6; ++k) {
            // Levels count from 1 across the pages: p = 2, k = 4 gives 17, and the last tile is
            // 24.
            const int n = p * 6 + k + 1;
            // Three columns by two rows, centred on x = -80. For k = 5 the column is 2 and the row
            // 1, giving (144, 112). Steps of 224 and 172 leave gaps of 20 and 16 between tiles of
            // 204 by 156.
            const Vec2 at(-80.f + (static_cast<float>(k % 3) - 1.f) * 224.f,
                          -60.f + static_cast<float>(k / 3) * 172.f);
            GameObject& tile = widgets::panel(e, "Level" + std::to_string(n), page,
                                              anchor::kCenter, {204.f, 156.f}, at);
            // The handler's name is put together at run time, so the compiler can't check it: the
            // manager has to answer to each name from "SetLevel1" to "SetLevel24".
            ui::Button& b = front::button(e, "SetLevel" + std::to_string(n), tile, levels,
                                          "SetLevel" + std::to_string(n), "", anchor::kCenter,
                                          {204.f, 156.f}, {0.f, 0.f},
                                          Vec4(0.20f, 0.42f, 0.30f, 1.f));
            front::text(e, "Number", b.gameObject(), std::to_string(n), 56.f, anchor::kTop,
                        {200.f, 80.f}, {0.f, 10.f}, front::kPale, true);
            // The species comes from the level data, so the tile follows an edited entry. The
            // tile's number is first turned into an entry index, as there are 24 tiles but 16
            // entries.
            front::text(e, "Game", b.gameObject(),
                        tileSpecies(levelEntry(LockManagerManager::indexFor(n))),
                        20.f, anchor::kBottom, {200.f, 36.f}, {0.f, -14.f}, front::kGold, true);
            // Same size as the button and made after it in the same tile. Its name counts from 0,
            // so level 1 has index 0.
            GameObject& lock = front::card(e, ui::indexed("Lock", static_cast<std::size_t>(n - 1)),
                                           tile, anchor::kCenter, {204.f, 156.f}, {0.f, 0.f},
                                           Vec4(0.06f, 0.08f, 0.09f, 0.97f));
            front::icon(e, "LockIcon", lock, front::lockImage(), anchor::kCenter, {60.f, 60.f},
                        {0.f, -8.f});
            front::text(e, "Caption", lock, "LEVEL " + std::to_string(n), 18.f, anchor::kBottom,
                        {200.f, 30.f}, {0.f, -10.f}, Vec4(0.7f, 0.7f, 0.68f, 1.f), true);
            // The order of pushing matters: cards go in by rising n, so level n's card lies n - 1
            // places after the first.
            levels.Lock.push_back(&lock);
        }
        // The end pages get one arrow each, which also keeps the index within 0..3. Both arrows
        // sit at y = 26, midway between the rows at -60 and 112, and 380 to either side of the
        // grid's centre.
        if (p > 0) arrow(e, "PreviousPage", page, *pages[p - 1], "<", {-460.f, 26.f});
        if (p < 3) arrow(e, "NextPage", page, *pages[p + 1], ">", {300.f, 26.f});
    }
    levels.LevelPanel1 = pages[0];
    levels.LevelPanel2 = pages[1];
    levels.LevelPanel3 = pages[2];
    levels.LevelPanel4 = pages[3];

    // Survival, to the left of the banner corner.
    GameObject& survival = front::card(e, "SurvivalCard", canvas, anchor::kCenter, {190.f, 330.f},
                                       {450.f, 26.f}, Vec4(0.30f, 0.12f, 0.10f, 0.95f));
    front::text(e, "Title", survival, "SURVIVAL", 30.f, anchor::kTop, {180.f, 50.f}, {0.f, 20.f},
                front::kGold, true);
    front::text(e, "Body", survival, "Deer and a wolf, then more from the woods. Hunt them all.",
                19.f, anchor::kTop,
                {160.f, 140.f}, {0.f, 80.f}, front::kPale, false, ui::Align::UpperCenter);
    front::button(e, "Survival", survival, levels, "Survival", "PLAY", anchor::kBottom,
                  {150.f, 58.f}, {0.f, -20.f}, front::kOrange);

    // Loading.
    GameObject& loading = front::screen(e, "Loading", canvas);
    // Built hidden, and handed to the manager below.
    loading.setActive(false);
    front::dimmer(e, "Dim", loading, 0.9f);
    GameObject& spin = widgets::panel(e, "Spinner", loading, anchor::kCenter, {110.f, 110.f},
                                      {0.f, -30.f});
    spin.addComponent<front::SpinnerDots>().selfSpin = -200.f;
    ui::Text& hint = front::text(e, "Text", loading, "Heading out to the quarry...", 30.f,
                                 anchor::kCenter, {800.f, 50.f}, {0.f, 70.f}, front::kPale, true);
    hint.gameObject().addComponent<TextEffect>().Delay = 0.2f;
    levels.Loading = &loading;
}

}  // namespace tq::content
