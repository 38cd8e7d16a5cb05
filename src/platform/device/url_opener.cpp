/*
 * Opens web addresses through one of several openers, each of which first puts the address through
 * isOpenableUrl and logs a refusal. installUrlOpener chooses: a recorder for headless runs,
 * otherwise a new browser tab or a helper program started as a child process, depending on the
 * build. The desktop opener keeps its children's process ids in children_ and collects the
 * finished ones in reap, without waiting for those still running.
 */
#include "platform/device/url_opener.h"

#include <cerrno>
#include <cstring>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

#include "platform/engine/engine.h"

namespace tq::device {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// Shown in the log without letting the address forge lines or flood it.
std::string printable(std::string_view url) {
    std::string out;
    // Unsigned, so bytes of UTF-8 text count as 128 and above. As negative chars they would pass
    // the < 0x20 test and index hex out of range.
    for (unsigned char c : url.substr(0, 200)) {
        if (c < 0x20 || c == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            // Each control byte becomes four visible characters: a line feed, 0x0a, is written as
            // \x0a.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (url.size() > 200) out += "...";
    return out;
}

void logRefusal(Log* log, std::string_view url) {
    // The recording opener may have no log, hence the pointer.
    if (log)
        log->error("not opening \"" + printable(url) +
                   "\": only http:// and https:// addresses without spaces are opened");
}

}  // namespace

bool isOpenableUrl(std::string_view url) {
    std::string_view rest;
    if (startsWith(url, "https://"))
        rest = url.substr(8);
    else if (startsWith(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return false;  // no host
    // Covers the whole address, and <= takes in the space as well as the control characters. Bytes
    // above 0x7f pass.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool RecordingUrlOpener::open(const std::string& url) {
    if (!isOpenableUrl(url)) {
        refused_.push_back(url);
        logRefusal(log_, url);
        return false;
    }
    opened_.push_back(url);
    if (log_) log_->info("url opener (recording): " + url);
    return true;
}

#if defined(__EMSCRIPTEN__)

// noopener: the page opened cannot reach back into the game's page. The tap
// that asked for it was moments ago, so pop-up blockers let it through.
EM_JS(void, tqOpenTab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });

BrowserUrlOpener::BrowserUrlOpener(Log& log) : log_(log) {}

bool BrowserUrlOpener::open(const std::string& url) {
    if (!isOpenableUrl(url)) {
        logRefusal(&log_, url);
        return false;
    }
    tqOpenTab(url.c_str());
    log_.info("opening " + printable(url) + " in a new tab");
    return true;
}

void installUrlOpener(Engine& engine, bool headless) {
    if (headless) {
        engine.provide<UrlOpener>(std::make_shared<RecordingUrlOpener>(&engine.log()));
        return;
    }
    engine.provide<UrlOpener>(std::make_shared<BrowserUrlOpener>(engine.log()));
}

#else

DesktopUrlOpener::DesktopUrlOpener(Log& log, std::string program)
    : log_(log), program_(std::move(program)) {}

// Collects only children that have already ended; a helper still running is left to finish by
// itself.
DesktopUrlOpener::~DesktopUrlOpener() { reap(); }

bool DesktopUrlOpener::open(const std::string& url) {
    // Done first, even when the address is then refused, so ended helpers don't pile up as
    // zombies.
    reap();
    if (!isOpenableUrl(url)) {
        logRefusal(&log_, url);
        return false;
    }
    // argv needs writable strings, so both are copied. The address travels as a single argument
    // and no shell interprets it.
    std::string prog = program_;
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // Searches PATH for the program and returns the error number itself instead of setting errno.
    // Zero means that the helper was started, not that a page has opened.
    int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log_.error("could not start " + program_ + " to open \"" + printable(url) +
                   "\": " + std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    log_.info("opening " + printable(url));
    return true;
}

void DesktopUrlOpener::reap() {
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        // WNOHANG makes this return at once: 0 while the child runs, its pid once it has ended, -1
        // on an error.
        pid_t r = waitpid(*it, &status, WNOHANG);
        if (r == 0) {
            ++it;
            continue;
        }
        // A spawn can succeed and the child still fail to run the program; it then exits with 127,
        // so that failure shows up only here.
        if (r == *it && WIFEXITED(status) && WEXITSTATUS(status) == 127)
            log_.error(program_ + " was not found; install xdg-utils to open web pages");
        it = children_.erase(it);  // ended, or not ours any more (ECHILD)
    }
}

void installUrlOpener(Engine& engine, bool headless) {
    if (headless) {
        engine.provide<UrlOpener>(std::make_shared<RecordingUrlOpener>(&engine.log()));
        return;
    }
    auto desktop = std::make_shared<DesktopUrlOpener>(engine.log());
    // The same object is both the service and a system of the engine; the recorder above, with no
    // child processes, is only a service.
    engine.provide<UrlOpener>(desktop);
    engine.addSystem(desktop, systemOrder::kDesktopUrls);
}

#endif

UrlOpener* urlOpener(Engine& engine) { return engine.service<UrlOpener>(); }

}  // namespace tq::device
