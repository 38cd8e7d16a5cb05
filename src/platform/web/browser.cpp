#include "platform/web/browser.h"

#include <emscripten.h>

namespace tq::web {

namespace {
// The page (web/page.js) sets these on its Module object.
EM_JS(void, tqSyncStorage, (), {
    if (Module.tqSyncStorage) Module.tqSyncStorage();
});
EM_JS(int, tqStorageRefused, (), { return Module.tqStorageRefused ? 1 : 0; });
EM_JS(int, tqTouchScreen, (), { return Module.tqTouchScreen ? 1 : 0; });
}  // namespace

void syncStorage() { tqSyncStorage(); }

bool storagePersists() { return tqStorageRefused() == 0; }

bool touchScreen() { return tqTouchScreen() != 0; }

}  // namespace tq::web
