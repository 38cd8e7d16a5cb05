/*
 * Creates the start-up services and the menu's promotion banners, and wires them together by
 * assigning fields. At start-up only the app-open object is marked to survive scene loads. In the
 * menu a probe and a handler come first, then three banners whose buttons call operations on the
 * handler; the banners are hidden and handed to it last.
 */
#include "content/services_objects.h"

#include "content/widgets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "services/ad_handler.h"
#include "services/app_open.h"
#include "services/check_connect.h"
#include "services/initialize_services.h"
#include "services/notification_handler.h"

namespace tq::content {

void addStartupServices(Engine& e) {
    GameObject& appOpen = e.createObject("AppOpen");
    auto& a = appOpen.addComponent<appopenHere>();
    a.adUnitId = "ca-app-pub-7315926480151726/2264019847";
    a.isTestMode = true;  // desktop builds run on the network's test units
    e.dontDestroyOnLoad(appOpen);
    e.createObject("InitializeServices").addComponent<InitializeServices>();
    e.createObject("NotificationHandler").addComponent<NotificationHandler>();
}

void addPromotionBanners(Engine& e, GameObject& canvas) {
    auto& probe = e.createObject("checkConnect").addComponent<checkConnect>();
    // The probe's own url is passed as the fallback, so it stays in force when there is no
    // settings service or no such setting.
    if (const Settings* s = e.service<Settings>()) probe.url = s->text("probe.url", probe.url);

    auto& handler = e.createObject("AdHandler").addComponent<AdHandler>();
    handler.packageA = kPromotedA;
    handler.packageB = kPromotedB;
    handler.packageC = kPromotedC;
    // Each store page is derived from the same constant as the package name, so changing a
    // constant moves both together.
    handler.storePageA = AdHandler::storePageFor(kPromotedA);
    handler.storePageB = AdHandler::storePageFor(kPromotedB);
    handler.storePageC = AdHandler::storePageFor(kPromotedC);

    // `name` is the banner's object name, while `operation` is the text its button uses to find
    // the method on the AdHandler.
    struct Slot {
        const char* name;
        const char* operation;
        const char* title;
        const char* line;
        Vec4 colour;
    };
    const Slot slots[] = {
        {"slotA", "PromoA", "QUARRY FISHING", "Cast a line in the flooded pit", Vec4(0.18f, 0.36f, 0.52f, 1.f)},
        {"slotB", "PromoB", "TIMBER TRUCKS", "Haul logs down the mountain", Vec4(0.52f, 0.34f, 0.16f, 1.f)},
        {"slotC", "PromoC", "RIDGE RUNNER", "Race the ridge before the storm", Vec4(0.36f, 0.22f, 0.46f, 1.f)},
    };
    GameObject* made[3] = {};
    // The count must agree with the rows of `slots` and the size of `made`.
    for (int i = 0; i < 3; ++i) {
        const Slot& s = slots[i];
        // Bottom centre: clear of the menu's own promoted apps (bottom left),
        // its button row and the advert banners (the right-hand corners).
        GameObject& b = widgets::panel(e, s.name, canvas, ui::anchor::kBottom, {300.f, 84.f},
                                       {0.f, -16.f}, s.colour);
        b.addComponent<ui::Button>().bind(handler, s.operation);
        // The title spans 8 to 44 from the banner's top and the line below it 46 to 74, so both
        // fit the height of 84 without touching.
        ui::Text& t = widgets::label(e, "Title", b, s.title, 24.f, ui::anchor::kTopLeft,
                                     {280.f, 36.f}, {12.f, 8.f}, ui::Align::MiddleLeft);
        t.face = ui::FontFace::Bold;
        widgets::label(e, "Line", b, s.line, 17.f, ui::anchor::kTopLeft, {280.f, 28.f}, {12.f, 46.f},
                       ui::Align::MiddleLeft, Vec4(0.9f, 0.92f, 0.9f, 1.f));
        made[i] = &b;
    }
    // Before the first successful draw the scene shows nothing: the banners
    // appear once the probe has answered.
    for (GameObject* b : made) b->setActive(false);
    // Row order decides the pairing: made[0] is slotA, and its button calls PromoA. Reordering the
    // table would put a banner in another one's slot.
    handler.slotA = made[0];
    handler.slotB = made[1];
    handler.slotC = made[2];
}

}  // namespace tq::content
