#pragma once
// The page around the game in a browser (Emscripten builds only): the
// progress folder lives in IndexedDB through Emscripten's IDBFS, mounted and
// read by the page before the game starts (web/index.html).

namespace tq::web {

// The folder the page mounts on IndexedDB; the progress store lives in it.
inline constexpr const char* kStorageDirectory = "/progress";

// Copies the folder to IndexedDB without waiting. While a copy is under way
// one more is kept for when it ends, so the last state always reaches it.
void syncStorage();

// False when IndexedDB refused the folder (private mode, no quota): the files
// then live in memory only, until the page closes.
bool storagePersists();

// True on a touch screen (a phone's coarse pointer, a laptop's touch panel):
// the on-screen controls are shown before the first finger comes down.
bool touchScreen();

}  // namespace tq::web
