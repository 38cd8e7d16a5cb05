#pragma once
// Opens web addresses (store pages, the privacy page) outside the game.
// Only http:// and https:// addresses are opened; anything else is refused
// and logged. Tests and headless runs get RecordingUrlOpener, so no browser
// starts; the desktop starts xdg-open without a shell.

#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/engine/system.h"

namespace tq {
class Log;
}  // namespace tq

namespace tq::device {

// True for an http:// or https:// address with a host and no whitespace or
// control characters. Query strings (`?id=a&referrer=b`) are fine: no shell
// ever sees them.
bool isOpenableUrl(std::string_view url);

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // Starts opening `url`; false (and one log line) when it is refused or
    // could not be handed on. Never blocks a frame.
    virtual bool open(const std::string& url) = 0;
};

// Keeps what it was asked to open; opens nothing.
class RecordingUrlOpener : public UrlOpener {
  public:
    explicit RecordingUrlOpener(Log* log = nullptr) : log_(log) {}
    bool open(const std::string& url) override;

    const std::vector<std::string>& opened() const { return opened_; }
    const std::vector<std::string>& refused() const { return refused_; }
    void clear() {
        opened_.clear();
        refused_.clear();
    }

  private:
    Log* log_;
    std::vector<std::string> opened_;
    std::vector<std::string> refused_;
};

#if defined(__EMSCRIPTEN__)
// The browser's page: the address opens in a new tab.
class BrowserUrlOpener : public UrlOpener {
  public:
    explicit BrowserUrlOpener(Log& log);
    bool open(const std::string& url) override;

  private:
    Log& log_;
};
#else
// Hands the address to `xdg-open` (posix_spawnp, the address as its one
// argument). Children are reaped without waiting, each frame and on the next
// open; it is a System for that.
class DesktopUrlOpener : public UrlOpener, public System {
  public:
    // `program` is looked up on PATH; tests point it at a harmless one.
    explicit DesktopUrlOpener(Log& log, std::string program = "xdg-open");
    ~DesktopUrlOpener() override;
    bool open(const std::string& url) override;
    void simulate(Engine&) override { reap(); }

    // Collects children that have ended; never waits.
    void reap();
    std::size_t running() const { return children_.size(); }

  private:
    Log& log_;
    std::string program_;
    std::vector<pid_t> children_;
};
#endif

// The opener the engine's locator holds (nullptr if none was provided).
UrlOpener* urlOpener(Engine& engine);

// Provides the recording double (headless) or the desktop opener.
void installUrlOpener(Engine& engine, bool headless);

}  // namespace tq::device
