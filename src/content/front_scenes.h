#pragma once
// The screens between missions: start-up loading, menu (with the daily
// calendar), weapon shop and level choice. One file builds each.

#include <string_view>

namespace tq {
class Engine;
}

namespace tq::content {

// Pages the screens open outside the game (settings of their scenes).
inline constexpr std::string_view kPrivacyPolicyUrl = "https://timberline-quarry.example.com/privacy";
inline constexpr std::string_view kRateUrl =
    "https://play.google.com/store/apps/details?id=com.timberline.quarry";
inline constexpr std::string_view kMoreByUsUrl =
    "https://play.google.com/store/apps/dev?id=timberline.games";
inline constexpr std::string_view kPromoOneUrl =
    "https://play.google.com/store/apps/details?id=com.timberline.riverfishing";
inline constexpr std::string_view kPromoTwoUrl =
    "https://play.google.com/store/apps/details?id=com.timberline.offroad";

void buildLoadingScene(Engine& e);
void buildMenuScene(Engine& e);
void buildWeaponScene(Engine& e);
void buildLevelScene(Engine& e);

}  // namespace tq::content
