/*
 * Turns the argument list into an Options value or the first error found in it. One pass walks the
 * words from left to right: a flag sets its field, and an option with a value takes the next word
 * through two small lambdas and checks it. A bad word ends the pass at once, so the caller must
 * look at the error before using the options, which may be half filled. The limit that ties two
 * options together is checked after the pass, so their order on the line does not matter.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tq::app {

namespace {

// from_chars stops at the first character that does not fit, so demanding that it stop at the end
// turns down "12px". It takes no leading space or '+', and no '-' for an unsigned type; a number
// too large for T comes back as an error code.
template <class T>
bool parseNumber(std::string_view s, T& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Cuts at the first 'x': "1280x720" gives 1280 and 720, while "1x2x3" fails because "2x3" is not a
// whole number. The tests run left to right, so the limits see only numbers that were read; w may
// already be overwritten when h fails.
bool parseSize(std::string_view s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string_view::npos) return false;
    return parseNumber(s.substr(0, x), w) && parseNumber(s.substr(x + 1), h) && w >= 160 &&
           h >= 120 && w <= kMaxWindowSide && h <= kMaxWindowSide;
}

// "LEFT,TOP,RIGHT,BOTTOM", four whole numbers of pixels.
bool parseInsets(std::string_view s, SafeArea& out) {
    int* sides[] = {&out.left, &out.top, &out.right, &out.bottom};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto comma = s.find(',');
        // The first three numbers need a comma after them and the fourth must have none, so both
        // "1,2,3" and "1,2,3,4,5" are turned down.
        if ((comma == std::string_view::npos) != (i == 3)) return false;
        // For the fourth number comma is npos, and substr then takes all that is left. The upper
        // limit also keeps the doubled sums at the end of parseOptions far from overflowing an
        // int.
        if (!parseNumber(s.substr(0, comma), *sides[i]) || *sides[i] < 0 ||
            *sides[i] > kMaxWindowSide)
            return false;
        if (comma != std::string_view::npos) s.remove_prefix(comma + 1);
    }
    return true;
}

}  // namespace

// The ranges and defaults are repeated here as plain text, so a changed limit in parseOptions or
// default in Options must be changed here too.
std::string usage() {
    return "usage: timberline [options]\n"
           "  --help              show this help and exit\n"
           "  --version           show the version and exit\n"
           "  --headless          no window and no sound device\n"
           "  --dt S              fixed frame time in seconds, 0.0001 to 1 (headless default 1/60)\n"
           "  --seed N            seed of every random draw\n"
           "  --data-dir DIR      folder of the progress store\n"
           "  --frames N          stop after N frames\n"
           "  --time-frames N     once the script is done, step N frames at once and print\n"
           "                      their time (benchmarks)\n"
           "  --scene NAME|INDEX  start in this scene\n"
           "  --level N           current level index 0..15 (a hunt started with --scene 5)\n"
           "  --autoplay          a bot plays the missions (tests, demonstrations)\n"
           "  --screenshot FILE   write the last frame as a PNG (headless runs draw only that frame)\n"
           "  --script FILE       run an automation script, one command a line\n"
           "  --window WxH        window size, landscape (default 1280x720)\n"
           "  --safe-area L,T,R,B window pixels kept clear of the HUD on each side (a notch)\n"
           "  --dpi N             the screen's pixels per inch, for the touch controls' size\n"
           "                      (default: the display's, else 160)\n"
           "  --fullscreen        fill the screen\n"
           "  --gles              render through OpenGL ES 3.0, as on a phone\n"
           "  --stats             print draw calls, triangles, cameras and objects once a second\n"
           "  --set KEY=VALUE     a backend setting (adverts, probe, installed apps; see README)\n";
}

// The first entry is read as an option, so args must not hold the program name. A repeated option
// replaces the earlier value, except --set, which adds to the list.
ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on to the value it takes, and the loop's own step then passes it. The reference
        // a was bound before that, so messages still name the option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            // "--data-dir --headless" forgot the folder; it does not make one named "--headless".
            if (args[i + 1].starts_with("--")) {
                // Only a double dash is turned away: a value such as "-5" goes on to the option's
                // own check and gets its message.
                r.error = a + " needs a value, not the option \"" + args[i + 1] + "\"";
                return false;
            }
            out = args[++i];
            return true;
        };
        // A value that must not be empty; `what` names what it should be.
        auto text = [&](std::string& out, const char* what) {
            if (!value(out)) return false;
            if (out.empty()) {
                r.error = a + " wants " + what;
                return false;
            }
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--gles") {
            o.gles = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--dt") {
            if (!value(v)) return r;
            double dt = 0;
            // from_chars reads "nan" and "inf" as numbers, and NaN would slip through both range
            // tests because comparing it gives false, hence isfinite.
            if (!parseNumber(v, dt) || !std::isfinite(dt) || dt < kMinFrameTime || dt > 1) {
                r.error = "--dt wants seconds in [0.0001, 1], got \"" + v + "\"";
                return r;
            }
            o.dt = dt;
        } else if (a == "--seed") {
            if (!value(v)) return r;
            // Decimal digits only: "0x10" stops at the 'x' and is refused.
            if (!parseNumber(v, o.seed)) {
                r.error = "--seed wants a whole number, got \"" + v + "\"";
                return r;
            }
        } else if (a == "--data-dir") {
            if (!text(v, "a folder")) return r;
            o.dataDir = v;
        } else if (a == "--frames") {
            if (!value(v)) return r;
            std::uint64_t n = 0;
            if (!parseNumber(v, n)) {
                r.error = "--frames wants a whole number, got \"" + v + "\"";
                return r;
            }
            o.frames = n;
        } else if (a == "--time-frames") {
            if (!value(v)) return r;
            std::uint64_t n = 0;
            if (!parseNumber(v, n) || n == 0) {
                r.error = "--time-frames wants a whole number of frames, got \"" + v + "\"";
                return r;
            }
            o.timeFrames = n;
        } else if (a == "--scene") {
            if (!text(v, "a scene name or build index")) return r;
            o.scene = v;
        } else if (a == "--level") {
            if (!value(v)) return r;
            std::uint64_t n = 0;
            // Read as unsigned, so "-1" already fails in parseNumber and only the upper end needs
            // a test; the cast to int below then loses nothing.
            if (!parseNumber(v, n) || n > 15) {
                r.error = "--level wants a level index from 0 to 15, got \"" + v + "\"";
                return r;
            }
            o.level = static_cast<int>(n);
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--screenshot") {
            if (!text(v, "a file name")) return r;
            o.screenshot = v;
        } else if (a == "--script") {
            if (!text(v, "a file name")) return r;
            o.script = v;
        } else if (a == "--window") {
            if (!value(v)) return r;
            if (!parseSize(v, o.windowWidth, o.windowHeight)) {
                r.error = "--window wants WIDTHxHEIGHT (from 160x120 to " +
                          std::to_string(kMaxWindowSide) + "x" + std::to_string(kMaxWindowSide) +
                          "), got \"" + v + "\"";
                return r;
            }
            // The game plays in landscape only; a phone held upright is
            // turned, not letterboxed into a sliver.
            if (o.windowHeight > o.windowWidth) {
                r.error = "--window " + v + " is portrait; the game plays in landscape: use " +
                          std::to_string(o.windowHeight) + "x" + std::to_string(o.windowWidth);
                return r;
            }
        } else if (a == "--safe-area") {
            if (!value(v)) return r;
            if (!parseInsets(v, o.safeArea)) {
                r.error = "--safe-area wants LEFT,TOP,RIGHT,BOTTOM in whole pixels, got \"" + v +
                          "\"";
                return r;
            }
        } else if (a == "--dpi") {
            if (!value(v)) return r;
            double dpi = 0;
            if (!parseNumber(v, dpi) || !std::isfinite(dpi) || dpi < 40 || dpi > 1200) {
                r.error = "--dpi wants the screen's pixels per inch, 40 to 1200, got \"" + v + "\"";
                return r;
            }
            o.dpi = static_cast<float>(dpi);
        } else if (a == "--set") {
            if (!value(v)) return r;
            const auto eq = v.find('=');
            // The split is at the first '=', so "a=b=c" gives the key "a" and the value "b=c".
            // "KEY=" is an empty value, but "=x" has no key and is refused.
            if (eq == std::string::npos || eq == 0) {
                r.error = "--set wants KEY=VALUE, got \"" + v + "\"";
                return r;
            }
            o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            r.error = "unknown option \"" + a + "\"";
            return r;
        }
    }
    // Checked once the window size is known, whichever came first.
    const SafeArea& s = o.safeArea;
    // Opposite insets may take up to half of the window: at 1280 wide, left plus right may be 640,
    // while 641 gives 1282 and fails.
    if (2 * (s.left + s.right) > o.windowWidth || 2 * (s.top + s.bottom) > o.windowHeight) {
        r.error = "--safe-area " + std::to_string(s.left) + "," + std::to_string(s.top) + "," +
                  std::to_string(s.right) + "," + std::to_string(s.bottom) +
                  " leaves less than half of the " + std::to_string(o.windowWidth) + "x" +
                  std::to_string(o.windowHeight) + " window";
        return r;
    }
    return r;
}

}  // namespace tq::app
