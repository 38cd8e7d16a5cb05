#pragma once
// The screens' advert requests go through the one coordinator when there is
// one; a screen loaded on its own (tests, demos) simply skips them.

#include "services/ads_manager.h"

namespace tq::frontend {

inline void requestAd(void (AdsManager::*request)()) {
    if (AdsManager::instance) (AdsManager::instance->*request)();
}

}  // namespace tq::frontend
