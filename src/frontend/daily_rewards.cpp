#include "frontend/daily_rewards.h"

#include <chrono>
#include <string>

#include "frontend/date_text.h"
#include "frontend/menu_managr.h"
#include "platform/engine/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/coins.h"
#include "progress/keys.h"

namespace tq {

namespace {

// Stored text shown in the log without control characters or a flood.
std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s.substr(0, 64)) out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    if (s.size() > 64) out += "...";
    return out;
}

}  // namespace

// --- RewardPanel

RewardPanel::RewardPanel() {
    expose("Show", [this] { Show(); });
    expose("Hide", [this] { Hide(); });
    expose("Setoff", [this] { Setoff(); });
}

void RewardPanel::Show() { setShown(Rewardpan, true); }

void RewardPanel::Hide() {
    setShown(Rewardpan, false);
    setShown(DailyRewards, false);
}

void RewardPanel::Setoff() { setShown(DailyRewards, false); }

// --- DailyRewards

DailyRewards::DailyRewards() {
    expose("ClaimButton", [this] { ClaimButton(); });
    expose("calloff", [this] { calloff(); });
    expose("DayCheck", [this] { DayCheck(); });
}

bool DailyRewards::shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

void DailyRewards::setStatus(const char* text) {
    if (bonusStatus) bonusStatus->text = text;
}

void DailyRewards::onCreate() {
    // 1. Seed a date far in the past, so the first check finds a claim due.
    if (progress::read(store(), progress::kFirstBonus) != 1) {
        store().setString(progress::kDailyBonus, progress::kDailyBonusSeed);
        progress::write(store(), progress::kFirstBonus, 1);
    }
    // 2.
    DayCheck();
}

void DailyRewards::DayCheck() {
    // 1. Whole days since the last claim, rounded toward zero.
    if (store().hasKey(progress::kDailyBonus)) {
        const std::string stored = store().getString(progress::kDailyBonus);
        const auto last = frontend::readDateSeconds(stored);
        if (!last) {
            log().error("daily reward: \"DailyBonus\" holds \"" + printable(stored) +
                        "\", not a date like \"3/14/2023 3:50:00 PM\"; no claim is offered");
            return;
        }
        // In whole seconds: any two four-digit years are far apart but never
        // overflow this.
        const long long seconds =
            static_cast<long long>(std::chrono::system_clock::to_time_t(clock().now())) -
            static_cast<long long>(*last);
        const long long days = seconds / 86400;  // truncates toward zero
        if (days == 1) {
            setStatus(kDue);
            setShown(claimButton, true);
            invoke("calloff", kPopUpDelay);
        } else if (days >= 2) {
            setStatus(kLongDue);
            setShown(claimButton, true);
            invoke("calloff", kPopUpDelay);
        } else {
            setStatus(kWaiting);
            setShown(claimButton, false);
        }
    }
    // 2. The glow on the day claimed next.
    const std::int32_t day = progress::read(store(), progress::kBonusDay);
    if (day >= 0 && day < kDays) {
        for (std::size_t i = 0; i < glow.size(); ++i)
            setShown(glow[i], static_cast<std::int32_t>(i) == day);
    }
}

void DailyRewards::calloff() { setShown(DailyRewardPanel, true); }

void DailyRewards::update() {
    const std::int32_t taken = progress::read(store(), progress::kBonusTaken);
    if (taken == 0) {
        for (const auto& m : checkmarks) setShown(m, false);
    } else if (taken >= 1 && taken <= kDays) {
        for (std::size_t i = 0; i < checkmarks.size() && static_cast<std::int32_t>(i) < taken; ++i)
            setShown(checkmarks[i], true);
    }
}

void DailyRewards::ClaimButton() {
    // 1. The claim time, in the stored form whatever the locale.
    store().setString(progress::kDailyBonus,
                      frontend::formatDateText(LocalClock::toLocal(clock().now())));
    // 2. Pay the day that glows (none glowing pays nothing).
    for (std::size_t i = 0; i < glow.size() && i < static_cast<std::size_t>(kDays); ++i) {
        if (!shown(glow[i])) continue;
        const std::int32_t amount = kRewardStep * static_cast<std::int32_t>(i + 1);
        progress::addCoins(store(), amount);
        if (rewardImg) rewardImg->texture = goldimg;
        if (rewardText) rewardText->text = std::to_string(amount) + " COINS";
        if (rewardTitle) rewardTitle->text = "YOU HAVE EARNED";
    }
    // 3. The menu's coin text.
    if (MenuManagr* menu = gameObject().getComponent<MenuManagr>(); menu && menu->cointext)
        menu->cointext->text = std::to_string(progress::read(store(), progress::kCoins));
    // 4.-6.
    if (rewardPanel) rewardPanel->Show();
    setShown(claimButton, false);
    DayCheck();
    // 7. Move the calendar on; the seventh claim starts it over.
    if (progress::read(store(), progress::kBonusDay) == kDays - 1) {
        progress::write(store(), progress::kBonusDay, 0);
        progress::write(store(), progress::kBonusTaken, 0);
    } else {
        progress::increment(store(), progress::kBonusDay);
        progress::increment(store(), progress::kBonusTaken);
    }
}

}  // namespace tq
