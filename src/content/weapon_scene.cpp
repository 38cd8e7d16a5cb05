// The weapon shop: seven weapon cards (five behind locks until bought), the
// coin badge, the notices and the loading panel.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "content/front_scenes.h"
#include "content/front_style.h"
#include "content/widgets.h"
#include "frontend/menu_managr.h"
#include "frontend/text_effect.h"
#include "frontend/weapon_manager_manager.h"
#include "platform/engine/math.h"
#include "platform/kit/arm_player.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"
#include "platform/render/render_texture.h"
#include "platform/ui/button.h"
#include "platform/ui/draw_builder.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::content {

namespace {

namespace anchor = ui::anchor;

// One weapon on the shelf. The two pointers to members tell the build loop which fields of the
// shop to fill for this row. When `buy` is null the loop stops before it reads the price, the
// pointers or the two names, so a free weapon may leave them null.
struct Card {
    const char* choice;  // SetWeaponN
    int position;        // in the kit's weapon list
    const char* buy;     // buy handler, or null for a free weapon
    int price;
    Ref<GameObject> WeaponManagerManager::*lock;
    Ref<GameObject> WeaponManagerManager::*buyObject;
    const char* lockName;
    const char* buyName;
};

// The weapons' models side by side, far below the shop, filmed by one
// orthographic camera into a strip of cells; each card shows its cell.
constexpr int kCellWidth = 330, kCellHeight = 105;  // pixels
// At 330 pixels to 1.3 metres a cell also shows about 0.41 metres of height. The cells are only
// slices of one picture, so a model longer than 1.3 metres would reach into its neighbour's card.
constexpr float kCellMetres = 1.3f;                  // the width a cell shows
constexpr float kShowcaseDepth = -500.f;             // metres: out of any other view

// The strip is shared with the camera that draws into it; `cells` is what showcaseImage divides by
// to find a card's slice, so it must match the count the strip was built for.
struct Showcase {
    std::shared_ptr<render::RenderTexture> strip;
    int cells = 0;
};

// Cell i of the strip holds the weapon positions[i], so the caller must ask for cells in the same
// order as it passed the positions. The strip grows with the count: seven weapons make it 2310 by
// 105 pixels. `count` has to be above zero, as it sizes the texture and divides the strip.
Showcase buildShowcase(Engine& e, const int* positions, int count) {
    Showcase s;
    s.cells = count;
    s.strip = std::make_shared<render::RenderTexture>(kCellWidth * count, kCellHeight, 16, "WeaponShowcase");
    GameObject& stage = e.createObject("WeaponShowcase");
    stage.transform().setPosition(Vec3(0.f, kShowcaseDepth, 0.f));
    const float width = kCellMetres * static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        auto model = render::model(kit::weaponModelName(static_cast<std::size_t>(positions[i])), e.log());
        GameObject& w = e.createObject(model->file, &stage.transform());
        // Barrel to the right, the model's middle in the middle of its cell.
        const Vec3 c = model->bounds.center();
        // This turn carries a model point (x, y, z) to (z, y, -x), so the model's centre c ends up
        // at (c.z, c.y, -c.x). The position set below subtracts exactly that, which is why c.x and
        // c.z change places there.
        w.transform().setLocalRotation(math::euler(0.f, 90.f, 0.f));
        // The middle of cell i, with the row centred on the stage. For seven cells the width is
        // 9.1 metres: cell 0 sits at -3.9, cell 3 at 0 and cell 6 at 3.9.
        const float x = -width * 0.5f + kCellMetres * (static_cast<float>(i) + 0.5f);
        w.transform().setLocalPosition(Vec3(x - c.z, -c.y, c.x));
        // The parts hang under one object, so the turn and the centring above move the whole
        // weapon together.
        for (const render::ModelPart& part : model->parts)
            e.createObject("Part", &w.transform()).addComponent<render::MeshRenderer>(part.mesh, part.material);
    }
    GameObject& sun = e.createObject("ShowcaseLight", &stage.transform());
    sun.transform().setEulerAngles(Vec3(35.f, 20.f, 0.f));
    sun.addComponent<render::Light>().intensity = 1.8f;
    GameObject& cam = e.createObject("ShowcaseCamera", &stage.transform());
    // Five metres in front of the row, which puts the models inside the clip range of 1 to 10
    // metres set below.
    cam.transform().setLocalPosition(Vec3(0.f, 0.f, -5.f));
    auto& camera = cam.addComponent<render::Camera>();
    camera.orthographic = true;
    // Half the height in view, about 0.207 metres. The count is not needed here: with seven cells
    // the strip is 22 times as wide as high, and 22 times 0.414 metres gives the 9.1 metres the
    // row takes up. A change to the cell's pixels or metres carries through by itself.
    camera.orthographicSize = 0.5f * kCellMetres * static_cast<float>(kCellHeight) / kCellWidth;
    camera.nearClipPlane = 1.f;
    camera.farClipPlane = 10.f;
    camera.clearFlags = render::ClearFlags::SolidColor;
    // Cleared to zero alpha, so the space round a weapon is not painted over the card behind it.
    camera.backgroundColor = Vec4(0.f);
    camera.targetTexture = s.strip;
    camera.depth = -10.f;
    return s;
}

// Cell `i` of the strip on a card, where the block silhouette used to be.
void showcaseImage(Engine& e, GameObject& card, const Showcase& s, int i) {
    // 220 by 70 has the same proportions as a cell of 330 by 105, so the weapon is not stretched.
    // Change the one and the other has to follow.
    GameObject& g = widgets::panel(e, "Model", card, anchor::kTop, {220.f, 70.f}, {0.f, 52.f});
    auto& img = g.addComponent<ui::Image>();
    img.renderTexture = s.strip->id();
    // Each cell is an equal share of the strip's width: cell 2 of 7 runs from about 0.286 to
    // 0.429, over the full height.
    const float u0 = static_cast<float>(i) / static_cast<float>(s.cells);
    img.uv = ui::UvRect(u0, 0.f, u0 + 1.f / static_cast<float>(s.cells), 1.f);
}

// The numbers that differ between weapons, each a bar against the best of
// the table: damage a shot (all pellets), range, shots a second, magazine.
void statBars(Engine& e, GameObject& card, const kit::WeaponProfile& p) {
    // The best of each column, gathered over the whole weapon table and not only the cards on
    // sale, so a weapon without a card can still set the length of a full bar.
    float most[4] = {0.f, 0.f, 0.f, 0.f};
    // Puts the four numbers in the order of the names below. An interval of 0.1 seconds becomes 10
    // shots a second; an interval of zero gives a rate of zero instead of a division by zero.
    auto values = [](const kit::WeaponProfile& w) {
        return std::array<float, 4>{w.damage * static_cast<float>(w.pellets), w.range,
                                    w.fireInterval > 0.f ? 1.f / w.fireInterval : 0.f,
                                    static_cast<float>(w.magazineSize)};
    };
    for (const kit::WeaponProfile& w : kit::kWeaponTable) {
        const auto v = values(w);
        for (int i = 0; i < 4; ++i) most[i] = std::max(most[i], v[static_cast<std::size_t>(i)]);
    }
    const auto v = values(p);
    const char* names[4] = {"DAMAGE", "RANGE", "RATE", "MAG"};
    char shown[4][16];
    std::snprintf(shown[0], sizeof shown[0], "%.0f", static_cast<double>(v[0]));
    std::snprintf(shown[1], sizeof shown[1], "%.0f m", static_cast<double>(v[1]));
    std::snprintf(shown[2], sizeof shown[2], "%.1f/s", static_cast<double>(v[2]));
    std::snprintf(shown[3], sizeof shown[3], "%.0f", static_cast<double>(v[3]));
    // Four rows of 22 units fill the 88 units of height. In each row the name takes 0 to 66, the
    // bar 68 to 164, and the value starts at 166.
    GameObject& stats = widgets::panel(e, "Stats", card, anchor::kTop, {216.f, 88.f}, {0.f, 126.f});
    for (int i = 0; i < 4; ++i) {
        const float y = 22.f * static_cast<float>(i);
        const std::string n = names[i];
        front::text(e, n, stats, n, 13.f, anchor::kTopLeft, {66.f, 20.f}, {0.f, y},
                    Vec4(0.75f, 0.8f, 0.78f, 1.f), true)
            .alignment = ui::Align::MiddleLeft;
        // The pale track at full length; the gold fill is made after it at the same spot and so
        // covers its left part.
        widgets::panel(e, n + "Bar", stats, anchor::kTopLeft, {96.f, 8.f}, {68.f, y + 6.f},
                       Vec4(1.f, 1.f, 1.f, 0.12f));
        // Half the best value gives a bar of 48 of the 96 units. The floor of 0.04 keeps a sliver
        // of nearly 4 units for a very small value, and a column whose best is zero gets no length
        // at all.
        const float frac = most[i] > 0.f ? std::clamp(v[static_cast<std::size_t>(i)] / most[i], 0.04f, 1.f) : 0.f;
        widgets::panel(e, n + "Fill", stats, anchor::kTopLeft, {96.f * frac, 8.f}, {68.f, y + 6.f},
                       front::kGold);
        front::text(e, n + "Value", stats, shown[i], 13.f, anchor::kTopLeft, {52.f, 20.f},
                    {166.f, y}, front::kPale, true)
            .alignment = ui::Align::MiddleRight;
    }
}

}  // namespace

// Builds the scene from back to front, since what is made later on the canvas lies over what came
// before: backdrop, shelf, notices, loading panel. The shop component comes ahead of the first
// button because buttons are bound to it by the name of an operation, and its fields are filled in
// as the objects appear.
void buildWeaponScene(Engine& e) {
    GameObject& canvas = front::screenCanvas(e, "Canvas");
    front::backdrop(e, canvas);
    front::dimmer(e, "Shade", canvas, 0.35f);
    auto& shop = e.createObject("WeaponManager").addComponent<WeaponManagerManager>();

    front::button(e, "Back", canvas, shop, "Back", "BACK", anchor::kTopLeft, {140.f, 56.f},
                  {24.f, 20.f}, front::kSlate);
    shop.menucoin = &front::coinBadge(e, "menucoin", canvas, anchor::kTopLeft, {184.f, 20.f});
    // Right of the coin badge, clear of the banner's top-right corner.
    front::text(e, "Title", canvas, "CHOOSE YOUR WEAPON", 34.f, anchor::kTopLeft, {520.f, 60.f},
                {420.f, 18.f}, front::kGold, true);

    GameObject& list = front::screen(e, "WeaponPanel", canvas);
    GameObject& grid = widgets::panel(e, "Grid", list, anchor::kCenter, {1280.f, 720.f});
    using W = WeaponManagerManager;
    // The rows are in shelf order, the two free weapons first. The position is an index into
    // kWeaponTable and is one more than the number in SetWeaponN. The operation names are plain
    // strings, so a misspelt one is not caught by the compiler. The price goes no further than the
    // label on the button: nothing here hands it to the buy handler, so the two have to be kept in
    // step.
    const Card cards[] = {
        {"SetWeapon6", 7, nullptr, 0, nullptr, nullptr, nullptr, nullptr},
        {"SetWeapon7", 8, nullptr, 0, nullptr, nullptr, nullptr, nullptr},
        {"SetWeapon1", 2, "Buymp5Gun", 2000, &W::lockmp5, &W::buyMp5, "lockmp5", "buyMp5"},
        {"SetWeapon2", 3, "BuyShotGun", 2500, &W::lockShotgun, &W::BuyShotgun, "lockShotgun",
         "BuyShotgun"},
        {"SetWeapon3", 4, "BuyAk47Gun", 3000, &W::lockak47, &W::BuyAk47, "lockak47", "BuyAk47"},
        {"SetWeapon4", 5, "Buym4Gun", 3500, &W::lockm4, &W::BuyM4, "lockm4", "BuyM4"},
        {"SetWeapon5", 6, "BuySniperGun", 4000, &W::locksniper, &W::BuySniper, "locksniper",
         "BuySniper"},
    };
    // Copied in the order of the cards, so that cell i of the showcase belongs to card i. The
    // count of seven is written out here, in the loops and in the call; a new card needs all of
    // them changed, and a place in the grid.
    int positions[7];
    for (int i = 0; i < 7; ++i) positions[i] = cards[i].position;
    const Showcase showcase = buildShowcase(e, positions, 7);
    for (int i = 0; i < 7; ++i) {
        const Card& c = cards[i];
        const kit::WeaponProfile& p = kit::kWeaponTable[static_cast<std::size_t>(c.position)];
        // Four on the top row, three below kept left of the banner corner.
        const int row = i < 4 ? 0 : 1;
        // Card 5, for example, is row 1, column 1, and lands at (400, 396). Steps of 250 and 304
        // leave gaps of 18 and 12 units round cards of 232 by 292, and the lower row ends at 688
        // of the grid's 720.
        const int col = i < 4 ? i : i - 4;
        const Vec2 at(150.f + 250.f * static_cast<float>(col), 92.f + 304.f * static_cast<float>(row));
        GameObject& card = front::card(e, std::string("Card") + std::to_string(c.position), grid,
                                       anchor::kTopLeft, {232.f, 292.f}, at);
        front::text(e, "Name", card, p.name, 22.f, anchor::kTop, {220.f, 34.f}, {0.f, 12.f},
                    front::kPale, true);
        showcaseImage(e, card, showcase, i);
        // The bars start 126 units down the card, just under the lock, which ends at 44 + 78 =
        // 122.
        statBars(e, card, p);
        // Made for locked weapons too. There the buy button gets the same place and size and is
        // made later, so it covers SELECT for as long as it is shown.
        front::button(e, c.choice, card, shop, c.choice, "SELECT", anchor::kBottom, {180.f, 52.f},
                      {0.f, -14.f}, front::kGreen);
        // A free weapon is complete at this point, with neither lock nor price.
        if (!c.buy) continue;
        // The lock covers the picture only: the numbers show what the coins buy.
        GameObject& lock = front::card(e, c.lockName, card, anchor::kTop, {232.f, 78.f},
                                       {0.f, 44.f}, Vec4(0.03f, 0.04f, 0.05f, 0.8f));
        front::icon(e, "LockIcon", lock, front::lockImage(), anchor::kCenter, {52.f, 52.f},
                    {0.f, 0.f});
        ui::Button& buy = front::button(e, c.buyName, card, shop, c.buy, "", anchor::kBottom,
                                        {180.f, 52.f}, {0.f, -14.f}, front::kGold);
        front::icon(e, "Coin", buy.gameObject(), front::coinImage(), anchor::kLeft, {34.f, 34.f},
                    {16.f, 0.f});
        front::text(e, "Price", buy.gameObject(), std::to_string(c.price), 26.f, anchor::kRight,
                    {120.f, 50.f}, {-18.f, 0.f}, front::kInk, true);
        // Writes to the field the row points at: the row for the mp5 sets shop.lockmp5 and
        // shop.buyMp5. The shop needs both refs to reach the cover and the button of each weapon
        // on sale.
        shop.*c.lock = &lock;
        shop.*c.buyObject = &buy.gameObject();
    }

    // Notices.
    GameObject& bought = front::card(e, "purchaseimage", canvas, anchor::kCenter, {480.f, 110.f},
                                     {-60.f, 0.f}, Vec4(0.12f, 0.35f, 0.16f, 0.96f));
    front::text(e, "Text", bought, "WEAPON UNLOCKED!", 34.f, anchor::kCenter, {460.f, 100.f},
                {0.f, 0.f}, front::kPale, true);
    // Both notices start hidden and reach the shop as refs at the end.
    bought.setActive(false);
    GameObject& poor = front::card(e, "nocoinimage", canvas, anchor::kCenter, {520.f, 130.f},
                                   {-60.f, 0.f}, Vec4(0.40f, 0.12f, 0.10f, 0.96f));
    front::text(e, "Text", poor, "NOT ENOUGH COINS", 34.f, anchor::kTop, {500.f, 60.f},
                {0.f, 14.f}, front::kPale, true);
    front::text(e, "Hint", poor, "Win hunts and claim daily rewards to earn more.", 20.f,
                anchor::kBottom, {500.f, 40.f}, {0.f, -16.f}, Vec4(0.95f, 0.85f, 0.8f, 1.f));
    poor.setActive(false);

    // Loading.
    GameObject& loading = front::screen(e, "LoadingPanel", canvas);
    // Hidden at first as well, and made last on the canvas so that its dimmer covers the shelf and
    // the notices.
    loading.setActive(false);
    front::dimmer(e, "Dim", loading, 0.88f);
    GameObject& spin = widgets::panel(e, "Spinner", loading, anchor::kCenter, {110.f, 110.f},
                                      {0.f, -30.f});
    spin.addComponent<front::SpinnerDots>().selfSpin = -200.f;
    ui::Text& hint = front::text(e, "Text", loading, "Loading the hunting grounds...", 30.f,
                                 anchor::kCenter, {800.f, 50.f}, {0.f, 70.f}, front::kPale, true);
    hint.gameObject().addComponent<TextEffect>().Delay = 0.2f;

    // The shop gets its panels here as refs, so the names given to the objects above are not what
    // ties them to it.
    shop.purchaseimage = &bought;
    shop.nocoinimage = &poor;
    shop.LoadingPanel = &loading;
    shop.WeaponPanel = &list;
}

}  // namespace tq::content
