#pragma once
// The game's process: engine, progress store, scenes, window or headless
// frame loop, and a clean end on window close, Ctrl-C or SIGTERM.

#include <memory>
#include <string>

#include "app/options.h"

namespace tq {
class Engine;
class SqliteStore;
}  // namespace tq

namespace tq::app {

// Runs the game; returns the process exit code.
int run(const Options& options);

// The same from argv, with --help, --version and bad options handled
// (usage and exit code 2).
int main(int argc, char** argv);

// Set by the signal handlers; the frame loop ends at the next frame.
void requestStop();
bool stopRequested();

}  // namespace tq::app
