/*
 * Rotates promotion banners on an endless timer and opens a store page when one is pressed. Each
 * round of the timer stores a draw in adRandom, and while the connection flag is set the slot
 * switch reads it back, asks Android whether the drawn app is installed, and then shows one slot
 * and hides the other two. The press handlers are separate from the timer and use only the store
 * page settings.
 */
#include "services/ad_handler.h"

#include "platform/device/android_bridge.h"
#include "platform/device/url_opener.h"
#include "platform/engine/engine.h"
#include "services/check_connect.h"

namespace tq {

AdHandler::AdHandler() {
    expose("PromoA", [this] { PromoA(); });
    expose("PromoB", [this] { PromoB(); });
    expose("PromoC", [this] { PromoC(); });
}

std::string AdHandler::storePageFor(const std::string& packageName) {
    return "https://play.google.com/store/apps/details?id=" + packageName +
           "&referrer=utm_source=Timberline";
}

Sequence AdHandler::BannerTimer() {
    // A fresh draw every 4 game seconds; frozen while time stands still.
    for (;;) {
        adRandom = random().range(1, 3);
        // Offline, the draw still happens but the slots keep the state they had.
        if (checkConnect::connectionStatus) AdCheckOnTime();
        co_await wait(kDrawSeconds);
    }
}

void AdHandler::AdCheckOnTime() {
    auto show = [](Ref<GameObject>& o, bool on) {
        if (GameObject* g = o.get()) g->setActive(on);
    };
    switch (adRandom) {
        case 1:
            // An installed app ends the round before any slot is touched, so whatever an earlier
            // round showed stays up.
            if (CheckAppInstallation(packageC)) return;
            show(slotC, true);
            show(slotB, false);
            show(slotA, false);
            return;
        case 2:
            if (CheckAppInstallation(packageB)) return;
            show(slotB, true);
            show(slotC, false);
            show(slotA, false);
            return;
        case 3:
            if (CheckAppInstallation(packageA)) return;
            show(slotA, true);
            show(slotC, false);
            show(slotB, false);
            return;
        default:
            show(slotA, false);
            show(slotC, false);
            show(slotB, false);
    }
}

bool AdHandler::CheckAppInstallation(const std::string& bundleId) {
    auto* bridge = engine().service<device::AndroidBridge>();
    // A missing bridge, activity or package manager answers "not installed", so the banner is
    // still shown.
    if (!bridge) return false;
    auto activity = bridge->currentActivity();
    if (!activity) return false;
    auto packageManager = bridge->getPackageManager(*activity);
    if (!packageManager) return false;
    const device::LaunchIntent intent = bridge->getLaunchIntentForPackage(*packageManager, bundleId);
    return intent.error.empty() && intent.intent != nullptr;
}

void AdHandler::openStorePage(const std::string& url) {
    if (auto* opener = device::urlOpener(engine())) opener->open(url);
}

}  // namespace tq
