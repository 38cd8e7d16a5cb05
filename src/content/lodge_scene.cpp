/*
 * Lays out the lodge page as two cards, a table of species records and a grid of level stars, and
 * gives the TrophyLodge component pointers to the parts that change. The texts and stars start as
 * placeholders: zero, a dash, or a faint pip. Rows and star groups are appended in display order,
 * so a position in the component's lists is also a position on the screen. The component is added
 * before the cards because the loops fill its lists as they go.
 */
#include "content/lodge_scene.h"

#include <string>

#include "content/front_style.h"
#include "content/widgets.h"
#include "frontend/trophy_lodge.h"
#include "platform/engine/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::content {

namespace {
namespace anchor = ui::anchor;

// The six species in the lodge's order: prey, then predators.
const char* const kSpecies[][2] = {{"deer", "Deer"}, {"elk", "Elk"},   {"hare", "Hare"},
                                   {"wolf", "Wolf"}, {"boar", "Boar"}, {"bear", "Bear"}};
// Fifteen fills the grid of three columns by five. A sixteenth would start a fourth column at x =
// 515, in a card only 520 wide.
constexpr int kLodgeLevels = 15;

// Three stars in a row from `at` (the card's top-left), unlit until refreshed.
TrophyLodge::Stars starPips(Engine& e, const std::string& name, GameObject& parent, Vec2 at) {
    // Pips are 24 wide at a step of 32, so the last one ends at 88, inside the 96 of the row.
    GameObject& row = widgets::panel(e, name, parent, anchor::kTopLeft, {96.f, 26.f}, at);
    TrophyLodge::Stars pips;
    for (int i = 0; i < 3; ++i)
        pips[static_cast<std::size_t>(i)] =
            widgets::panel(e, "Star[" + std::to_string(i) + "]", row, anchor::kLeft, {24.f, 24.f},
                           {32.f * static_cast<float>(i), 0.f}, Vec4(1.f, 1.f, 1.f, 0.14f))
                .getComponent<ui::Image>();
    return pips;
}
}  // namespace

void buildLodgeScene(Engine& e) {
    GameObject& canvas = front::screenCanvas(e, "Canvas");
    front::backdrop(e, canvas);
    GameObject& page = front::screen(e, "TrophyLodge", canvas);
    TrophyLodge& lodge = page.addComponent<TrophyLodge>();
    front::text(e, "Title", page, "TROPHY LODGE", 56.f, anchor::kTop, {800.f, 70.f}, {0.f, 24.f},
                front::kGold, true);

    // Records, left.
    GameObject& records =
        front::card(e, "Records", page, anchor::kLeft, {640.f, 470.f}, {40.f, 40.f});
    // Headings and record rows share these offsets, so moving a column here moves both.
    const float cols[] = {30.f, 190.f, 290.f, 460.f};
    const char* heads[] = {"SPECIES", "KILLS", "LONGEST", "BEST ZONE"};
    for (int c = 0; c < 4; ++c)
        front::text(e, std::string("Head") + std::to_string(c), records, heads[c], 18.f,
                    anchor::kTopLeft, {180.f, 30.f}, {cols[c], 20.f}, front::kGold, true,
                    ui::Align::MiddleLeft);
    // The count is written out, so a species added to kSpecies needs this bound raised as well.
    for (int i = 0; i < 6; ++i) {
        // Rows run from y = 70 to y = 380; the last is 40 high and ends at 420 in a card of 470.
        const float y = 70.f + 62.f * static_cast<float>(i);
        // The three text pointers start null and are set below, before the row is moved into the
        // list.
        TrophyLodge::Row row{kSpecies[i][0], kSpecies[i][1], {}, {}, {}};
        const std::string base = std::string("Record[") + kSpecies[i][0] + "]";
        front::text(e, base + "Name", records, row.title, 26.f, anchor::kTopLeft, {180.f, 40.f},
                    {cols[0], y}, front::kPale, true, ui::Align::MiddleLeft);
        row.count =
            &front::text(e, base + "Count", records, "0", 26.f, anchor::kTopLeft, {110.f, 40.f},
                         {cols[1], y}, front::kPale, false, ui::Align::MiddleLeft);
        row.longest =
            &front::text(e, base + "Longest", records, "-", 26.f, anchor::kTopLeft, {130.f, 40.f},
                         {cols[2], y}, front::kPale, false, ui::Align::MiddleLeft);
        row.zone =
            &front::text(e, base + "Zone", records, "-", 22.f, anchor::kTopLeft, {170.f, 40.f},
                         {cols[3], y}, front::kPale, false, ui::Align::MiddleLeft);
        lodge.rows.push_back(std::move(row));
    }

    // Stars, right: three columns of five levels, then survival.
    GameObject& stars =
        front::card(e, "Stars", page, anchor::kRight, {520.f, 470.f}, {-40.f, 40.f});
    front::text(e, "Head", stars, "STARS: WON \u00b7 ALL CLEAN \u00b7 NO MISS", 18.f, anchor::kTop,
                {500.f, 30.f}, {0.f, 20.f}, front::kGold, true);
    for (int i = 0; i < kLodgeLevels; ++i) {
        // The division is done on integers before the cast, so it gives a whole column. Index 7
        // lands in column 1, row 2: x = 185, y = 202.
        const float x = 20.f + 165.f * static_cast<float>(i / 5);
        const float y = 70.f + 66.f * static_cast<float>(i % 5);
        // Labels count from 1 but levelStars counts from 0, so "Level 8" belongs to levelStars[7].
        const std::string n = std::to_string(i + 1);
        front::text(e, "LevelName[" + n + "]", stars, "Level " + n, 18.f, anchor::kTopLeft,
                    {150.f, 24.f}, {x, y}, front::kPale, false, ui::Align::MiddleLeft);
        lodge.levelStars.push_back(starPips(e, "LevelStars[" + n + "]", stars, {x, y + 28.f}));
    }
    front::text(e, "SurvivalName", stars, "Survival", 18.f, anchor::kBottomLeft, {150.f, 24.f},
                {20.f, -50.f}, front::kPale, false, ui::Align::MiddleLeft);
    // starPips measures from the card's top while the label hangs from its bottom, so a change of
    // the card's height must also change 396.
    lodge.survivalStars = starPips(e, "SurvivalStars", stars, {120.f, 396.f});

    front::button(e, "Back", page, lodge, "Back", "BACK", anchor::kBottom, {240.f, 70.f},
                  {0.f, -24.f}, front::kSlate);
}

}  // namespace tq::content
