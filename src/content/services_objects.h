#pragma once
// The scene objects of the advert and device services: the start-up scene's
// app-open advert and service starters, and the menu's promotion banners.

#include <string>

#include "platform/engine/engine.h"

namespace tq::content {

// The promoted apps: package names the installed-app test checks.
inline constexpr const char* kPromotedA = "com.timberline.quarryfishing";
inline constexpr const char* kPromotedB = "com.timberline.timbertrucks";
inline constexpr const char* kPromotedC = "com.timberline.ridgerunner";

// The app-open advert (kept across loads, so its card's events are still
// heard in the menu), the online services and the daily reminder.
void addStartupServices(Engine& e);

// The connectivity probe and three promotion banners, bottom-left of `canvas`,
// rotated by an AdHandler once the probe says the device is online.
void addPromotionBanners(Engine& e, GameObject& canvas);

}  // namespace tq::content
