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
#include "platform/kit/arm_player.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::content {

namespace {

namespace anchor = ui::anchor;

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

// A side view of the weapon from a few blocks: stock, body, barrel, grip.
void silhouette(Engine& e, GameObject& parent, int position) {
    const float body = position == 2 ? 60.f : 70.f;
    const float barrel = (position == 6 ? 96.f : position == 3 || position == 8 ? 84.f : 70.f) -
                         (body - 60.f);
    const Vec4 metal(0.20f, 0.22f, 0.24f, 1.f), wood(0.50f, 0.32f, 0.16f, 1.f);
    const bool woody = position == 3 || position == 4 || position == 7 || position == 8;
    GameObject& g = widgets::panel(e, "Model", parent, anchor::kTop, {220.f, 70.f}, {0.f, 52.f});
    widgets::panel(e, "Stock", g, anchor::kLeft, {46.f, 22.f}, {10.f, 4.f}, woody ? wood : metal);
    widgets::panel(e, "Body", g, anchor::kLeft, {body, 20.f}, {52.f, 0.f}, metal);
    widgets::panel(e, "Barrel", g, anchor::kLeft, {barrel, 8.f}, {52.f + body, -4.f}, metal);
    widgets::panel(e, "Grip", g, anchor::kLeft, {12.f, 24.f}, {64.f, 20.f}, woody ? wood : metal);
    if (position == 2 || position == 4 || position == 5)
        widgets::panel(e, "Magazine", g, anchor::kLeft, {12.f, 26.f}, {90.f, 20.f}, metal);
    if (position == 6)
        widgets::panel(e, "Scope", g, anchor::kLeft, {58.f, 10.f}, {60.f, -16.f},
                       Vec4(0.08f, 0.09f, 0.1f, 1.f));
}

// The numbers that differ between weapons, each a bar against the best of
// the table: damage a shot (all pellets), range, shots a second, magazine.
void statBars(Engine& e, GameObject& card, const kit::WeaponProfile& p) {
    float most[4] = {0.f, 0.f, 0.f, 0.f};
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
    GameObject& stats = widgets::panel(e, "Stats", card, anchor::kTop, {216.f, 88.f}, {0.f, 126.f});
    for (int i = 0; i < 4; ++i) {
        const float y = 22.f * static_cast<float>(i);
        const std::string n = names[i];
        front::text(e, n, stats, n, 13.f, anchor::kTopLeft, {66.f, 20.f}, {0.f, y},
                    Vec4(0.75f, 0.8f, 0.78f, 1.f), true)
            .alignment = ui::Align::MiddleLeft;
        widgets::panel(e, n + "Bar", stats, anchor::kTopLeft, {96.f, 8.f}, {68.f, y + 6.f},
                       Vec4(1.f, 1.f, 1.f, 0.12f));
        const float frac = most[i] > 0.f ? std::clamp(v[static_cast<std::size_t>(i)] / most[i], 0.04f, 1.f) : 0.f;
        widgets::panel(e, n + "Fill", stats, anchor::kTopLeft, {96.f * frac, 8.f}, {68.f, y + 6.f},
                       front::kGold);
        front::text(e, n + "Value", stats, shown[i], 13.f, anchor::kTopLeft, {52.f, 20.f},
                    {166.f, y}, front::kPale, true)
            .alignment = ui::Align::MiddleRight;
    }
}

}  // namespace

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
    for (int i = 0; i < 7; ++i) {
        const Card& c = cards[i];
        const kit::WeaponProfile& p = kit::kWeaponTable[static_cast<std::size_t>(c.position)];
        // Four on the top row, three below kept left of the banner corner.
        const int row = i < 4 ? 0 : 1;
        const int col = i < 4 ? i : i - 4;
        const Vec2 at(150.f + 250.f * static_cast<float>(col), 92.f + 304.f * static_cast<float>(row));
        GameObject& card = front::card(e, std::string("Card") + std::to_string(c.position), grid,
                                       anchor::kTopLeft, {232.f, 292.f}, at);
        front::text(e, "Name", card, p.name, 22.f, anchor::kTop, {220.f, 34.f}, {0.f, 12.f},
                    front::kPale, true);
        silhouette(e, card, c.position);
        statBars(e, card, p);
        front::button(e, c.choice, card, shop, c.choice, "SELECT", anchor::kBottom, {180.f, 52.f},
                      {0.f, -14.f}, front::kGreen);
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
        shop.*c.lock = &lock;
        shop.*c.buyObject = &buy.gameObject();
    }

    // Notices.
    GameObject& bought = front::card(e, "purchaseimage", canvas, anchor::kCenter, {480.f, 110.f},
                                     {-60.f, 0.f}, Vec4(0.12f, 0.35f, 0.16f, 0.96f));
    front::text(e, "Text", bought, "WEAPON UNLOCKED!", 34.f, anchor::kCenter, {460.f, 100.f},
                {0.f, 0.f}, front::kPale, true);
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
    loading.setActive(false);
    front::dimmer(e, "Dim", loading, 0.88f);
    GameObject& spin = widgets::panel(e, "Spinner", loading, anchor::kCenter, {110.f, 110.f},
                                      {0.f, -30.f});
    spin.addComponent<front::SpinnerDots>().selfSpin = -200.f;
    ui::Text& hint = front::text(e, "Text", loading, "Loading the hunting grounds...", 30.f,
                                 anchor::kCenter, {800.f, 50.f}, {0.f, 70.f}, front::kPale, true);
    hint.gameObject().addComponent<TextEffect>().Delay = 0.2f;

    shop.purchaseimage = &bought;
    shop.nocoinimage = &poor;
    shop.LoadingPanel = &loading;
    shop.WeaponPanel = &list;
}

}  // namespace tq::content
