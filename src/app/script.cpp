// Contents
//   [reading]   words, commands and their arguments, bounds; the file
//   [running]   the runner between frames
//   [commands]  one step per command
//   [checks]    the expect- commands
#include "app/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>
#include <utility>

#include "content/autoplay.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/naming.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace tq::app {

// --- [reading] ----------------------------------------------------------------------

namespace {

using Kind = ScriptCommand::Kind;

// Remembers the quotes apart from the text, because parseArguments refuses a quoted "5" where a
// number belongs and an unquoted word where a text belongs. A quoted token may be empty; an
// unquoted one has at least one character.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and quoted texts, dropping a '#' comment.
// Returns an error message, empty on success; `code` is the line without
// its comment.
std::string tokenize(std::string_view line, std::vector<Token>& out, std::string& code) {
    std::size_t i = 0, end = line.size();
    while (i < end) {
        const char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
            continue;
        }
        // A '#' outside quotes starts a comment even when glued to a word: in `click Play#now` the
        // word loop below stops at the '#', and the next round ends the line here. A name that
        // holds a '#' has to be quoted.
        if (ch == '#') {
            end = i;
            break;
        }
        Token t;
        if (ch == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // The character after the backslash is taken here and stored as it is, so an
                // escaped quote does not close the text. Any other escape is an error rather than
                // being kept or dropped silently.
                if (c == '\\') {
                    if (i >= line.size() || (line[i] != '"' && line[i] != '\\'))
                        return "in a quoted text only \\\" and \\\\ may follow a backslash";
                    c = line[i++];
                }
                t.text.push_back(c);
            }
            if (!closed) return "the quoted text is not closed";
            // Without this, "a"b would pass as two arguments, and the message would complain of a
            // wrong count instead of the missing space.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                line[i] != '#')
                return "a quoted text must end at a space";
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '#') {
                if (line[i] == '"') return "a quote may only start a word";
                t.text.push_back(line[i++]);
            }
        }
        out.push_back(std::move(t));
    }
    std::string_view c = line.substr(0, end);
    // Trims the carriage return of a Windows line ending along with the spaces. Quotes and escapes
    // stay as written, since this text is shown again when the command fails.
    while (!c.empty() && (c.back() == ' ' || c.back() == '\t' || c.back() == '\r'))
        c.remove_suffix(1);
    while (!c.empty() && (c.front() == ' ' || c.front() == '\t')) c.remove_prefix(1);
    code = std::string(c);
    return {};
}

// from_chars knows no leading '+', so one is taken off first; `clock +24` depends on it. The whole
// text must be used up, so "3s" fails, and out may then hold the part that was read. An infinity
// or NaN is refused because NaN would pass range tests such as v < 0 || v > 1.
template <class T>
bool number(std::string_view s, T& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if constexpr (std::is_floating_point_v<T>)
        if (ec == std::errc() && !std::isfinite(out)) return false;
    return ec == std::errc() && p == s.data() + s.size();
}

// One letter of usage stands for one argument, in order, so its length is also the argument count.
// Besides the letters listed below there are P for on|off, F for a finger, T for down|move|up, X
// and Y for window fractions, S for a statistic and O for a comparison. A new letter needs a case
// in parseArguments and a text in usageOf.
struct Syntax {
    const char* name;
    Kind kind;
    const char* usage;  // arguments: N number, I integer, W word, Q quoted, B true|false, K
                        // down|up|tap, H +hours
};

// A new command needs a row here, a Kind and a case in execute. For example "WK" makes `key Space
// tap` fill the name from the second word and the key action from the third. Names are compared
// whole, so the order of the rows matters only for the list in the unknown-command message.
constexpr Syntax kSyntax[] = {
    {"frames", Kind::Frames, "I"},
    {"wait", Kind::Wait, "N"},
    {"click", Kind::Click, "W"},
    {"key", Kind::Key, "WK"},
    {"axis", Kind::Axis, "WN"},
    {"touch", Kind::Touch, "FTXY"},
    {"mouse", Kind::Mouse, "TXY"},
    {"set-int", Kind::SetInt, "WI"},
    {"set-text", Kind::SetText, "WQ"},
    {"clock", Kind::Clock, "H"},
    {"background", Kind::Background, ""},
    {"foreground", Kind::Foreground, ""},
    {"screenshot", Kind::Screenshot, "W"},
    {"quit", Kind::Quit, ""},
    {"expect-int", Kind::ExpectInt, "WI"},
    {"expect-text", Kind::ExpectText, "WQ"},
    {"expect-active", Kind::ExpectActive, "WB"},
    {"expect-interactable", Kind::ExpectInteractable, "WB"},
    {"expect-label", Kind::ExpectLabel, "WQ"},
    {"expect-in-safe-area", Kind::ExpectInSafeArea, "W"},
    {"expect-scene", Kind::ExpectScene, "W"},
    {"expect-log", Kind::ExpectLog, "Q"},
    {"expect-stat", Kind::ExpectStat, "SON"},
    {"expect-time-scale", Kind::ExpectTimeScale, "N"},
    {"autoplay", Kind::Autoplay, "P"},
};

// Spells out the letters for error messages: "WI" on set-int becomes `set-int NAME N`. F, T, X, Y,
// S and O add nothing in the switch, so the commands that use them get their whole text at the
// end, as do axis and expect-time-scale, whose N is not a number of seconds.
std::string usageOf(const Syntax& s) {
    std::string u = s.name;
    for (const char* a = s.usage; *a; ++a) {
        switch (*a) {
            case 'N':
                u += " SECONDS";
                break;
            case 'I':
                u += " N";
                break;
            case 'W':
                u += s.kind == Kind::Screenshot ? " FILE" : " NAME";
                break;
            case 'Q':
                u += " \"TEXT\"";
                break;
            case 'B':
                u += " true|false";
                break;
            case 'P':
                u += " on|off";
                break;
            case 'K':
                u += " down|up|tap";
                break;
            case 'H':
                u += " +HOURS";
                break;
        }
    }
    if (s.kind == Kind::Axis) u = "axis NAME VALUE";
    if (s.kind == Kind::Touch) u = "touch ID down|move|up X Y";
    if (s.kind == Kind::Mouse) u = "mouse down|move|up X Y";
    if (s.kind == Kind::ExpectStat) u = "expect-stat NAME <|<=|==|!=|>=|> VALUE";
    if (s.kind == Kind::ExpectTimeScale) u = "expect-time-scale VALUE";
    return u;
}

// Fills `c` from the tokens after the command word; an error when they do
// not fit the syntax.
std::string parseArguments(const Syntax& s, const std::vector<Token>& t, ScriptCommand& c) {
    // The command word itself is t[0], which is why one is taken off t.size() below and arguments
    // are read from i + 1. The caller must pass at least that one token, or the subtraction would
    // wrap.
    const std::size_t want = std::char_traits<char>::length(s.usage);
    const std::string usage = "; write: " + usageOf(s);
    if (t.size() - 1 != want)
        return std::string(s.name) + " takes " + std::to_string(want) + " argument" +
               (want == 1 ? "" : "s") + ", got " + std::to_string(t.size() - 1) + usage;
    for (std::size_t i = 0; i < want; ++i) {
        const Token& a = t[i + 1];
        switch (s.usage[i]) {
            case 'W':
                // Quotes are allowed but not needed here, which is how a name with a space is
                // written: `click "New Game"`.
                if (a.text.empty()) return "an empty name" + usage;
                c.name = a.text;
                break;
            case 'Q':
                if (!a.quoted) return "the text must be in double quotes" + usage;
                c.text = a.text;
                break;
            case 'N':
                if (a.quoted || !number(a.text, c.number))
                    return "\"" + a.text + "\" is not a number" + usage;
                if (s.kind == Kind::Wait && c.number < 0) return "wait wants seconds >= 0" + usage;
                if (s.kind == Kind::ExpectTimeScale && c.number < 0)
                    return "a time scale is >= 0" + usage;
                break;
            case 'H':
                // The sign is required, so `clock 24` is refused and `clock +24` accepted. front()
                // is safe to call because quoted, the one case where the text may be empty, is
                // tested first.
                if (a.quoted || (a.text.front() != '+' && a.text.front() != '-') ||
                    !number(a.text, c.number))
                    return "\"" + a.text + "\" is not a signed number of hours" + usage;
                break;
            case 'I':
                if (a.quoted || !number(a.text, c.integer))
                    return "\"" + a.text + "\" is not a whole number" + usage;
                if (s.kind == Kind::Frames && c.integer < 0) return "frames wants N >= 0" + usage;
                // setWorld narrows the value to 32 bits when it stores it, so 2147483648 has to be
                // refused here or it would be stored as another number.
                if ((s.kind == Kind::SetInt || s.kind == Kind::ExpectInt) &&
                    (c.integer < std::numeric_limits<std::int32_t>::min() ||
                     c.integer > std::numeric_limits<std::int32_t>::max()))
                    return "\"" + a.text + "\" does not fit a 32-bit stored integer" + usage;
                break;
            case 'P':
                if (a.text != "on" && a.text != "off")
                    return "\"" + a.text + "\" is not on or off" + usage;
                c.flag = a.text == "on";
                break;
            case 'B':
                if (a.text != "true" && a.text != "false")
                    return "\"" + a.text + "\" is not true or false" + usage;
                c.flag = a.text == "true";
                break;
            case 'F':
                // checkBounds keeps the fingers as bits of a 32-bit word, so kScriptMaxFinger must
                // not go above 31.
                if (a.quoted || !number(a.text, c.integer) || c.integer < 0 ||
                    c.integer > kScriptMaxFinger)
                    return "\"" + a.text + "\" is not a finger from 0 to " +
                           std::to_string(kScriptMaxFinger) + usage;
                break;
            case 'T':
                if (a.text == "down")
                    c.touchAction = ScriptCommand::TouchAction::Down;
                else if (a.text == "move")
                    c.touchAction = ScriptCommand::TouchAction::Move;
                else if (a.text == "up")
                    c.touchAction = ScriptCommand::TouchAction::Up;
                else
                    return "\"" + a.text + "\" is not down, move or up" + usage;
                break;
            case 'X':
            case 'Y': {
                double& v = s.usage[i] == 'X' ? c.x : c.y;
                // Both edges of the window count as inside. The fraction becomes a position only
                // when the command runs, from the screen size of that moment.
                if (a.quoted || !number(a.text, v) || v < 0.0 || v > 1.0)
                    return "\"" + a.text + "\" is not a fraction of the window in [0, 1]" + usage;
                break;
            }
            case 'S': {
                const auto names = render::FrameStats::names();
                // Checked while reading because expectStat takes a missing value as 0: a
                // misspelled name would otherwise be compared as a real count of 0.
                if (a.quoted || std::find(names.begin(), names.end(), a.text) == names.end()) {
                    std::string known;
                    for (std::string_view n : names) known += " " + std::string(n);
                    return "\"" + a.text + "\" is not a statistic; they are:" + known + usage;
                }
                c.name = a.text;
                break;
            }
            case 'O': {
                using C = ScriptCommand::Compare;
                constexpr std::pair<std::string_view, C> ops[] = {
                    {"<", C::Less},          {"<=", C::LessEqual}, {"==", C::Equal},
                    {"!=", C::NotEqual},     {">=", C::GreaterEqual}, {">", C::Greater}};
                // The whole word is compared, so "<" cannot match the start of "<=" and the order
                // of the table is free.
                const auto* op = std::find_if(std::begin(ops), std::end(ops),
                                              [&](const auto& o) { return o.first == a.text; });
                if (a.quoted || op == std::end(ops))
                    return "\"" + a.text + "\" is not one of < <= == != >= >" + usage;
                c.compare = op->second;
                break;
            }
            case 'K':
                if (a.text == "down")
                    c.keyAction = ScriptCommand::KeyAction::Down;
                else if (a.text == "up")
                    c.keyAction = ScriptCommand::KeyAction::Up;
                else if (a.text == "tap")
                    c.keyAction = ScriptCommand::KeyAction::Tap;
                else
                    return "\"" + a.text + "\" is not down, up or tap" + usage;
                break;
        }
    }
    return {};
}

// A command's numbers within what a run can honour; `clockHours` carries the
// clock's moves so far.
std::string checkBounds(const ScriptCommand& c, double frameTime, double& clockHours,
                        std::uint32_t& fingersDown) {
    // The day's limit counted in frames: at 1/60 s a frame it is about 5.18 million, and a shorter
    // frame time allows more. This is the only bound that depends on the frame time, as wait is
    // limited in seconds.
    const auto maxFrames = static_cast<std::int64_t>(kScriptMaxGameSeconds / frameTime);
    switch (c.kind) {
        case ScriptCommand::Kind::Wait:
            if (c.number > kScriptMaxGameSeconds)
                return "wait wants at most " + std::to_string(static_cast<int>(kScriptMaxGameSeconds)) +
                       " seconds (a day of game time)";
            break;
        case ScriptCommand::Kind::Frames:
            if (c.integer > maxFrames)
                return "frames wants at most " + std::to_string(maxFrames) +
                       " (a day of game time at the frame time)";
            break;
        case ScriptCommand::Kind::Touch: {
            // One bit per finger, kept from line to line: finger 3 is the bit of value 8. Down
            // sets it, up clears it and move needs it set, so a `touch 3 up` without its down is
            // refused before the script starts. A finger still down at the end of the script is no
            // error.
            const std::uint32_t bit = 1u << c.integer;
            const bool down = (fingersDown & bit) != 0;
            if (c.touchAction == ScriptCommand::TouchAction::Down) {
                if (down) return "finger " + std::to_string(c.integer) + " is already down";
                fingersDown |= bit;
            } else {
                if (!down) return "finger " + std::to_string(c.integer) + " is not down";
                if (c.touchAction == ScriptCommand::TouchAction::Up) fingersDown &= ~bit;
            }
            break;
        }
        case ScriptCommand::Kind::Clock:
            // A signed running total: +24 followed by -24 is back at 0. The limit is tested after
            // each clock command, so many small moves cannot add up past it, and neither can a far
            // jump that a later line would undo.
            clockHours += c.number;
            if (std::abs(clockHours) > kScriptMaxClockHours)
                return "the clock would move more than 100 years in total";
            break;
        default:
            break;
    }
    return {};
}

}  // namespace

// Reads the whole text before anything runs. The first error empties the command list, so the
// caller gets either all the commands or none and a typing error on the last line cannot stop a
// run half way. The text need not end in a newline.
ScriptParse parseScript(std::string_view text, std::string file, double frameTime) {
    ScriptParse r;
    r.script.file = file;
    // Written as a negation so that NaN takes the fallback too. The runner's constructor falls
    // back to the same value, which keeps the bound on frames in step with the run.
    if (!(frameTime > 0)) frameTime = 1.0 / 60.0;
    double clockHours = 0;
    std::uint32_t fingersDown = 0;
    int lineNo = 0;
    // The <= is what ends the loop properly: after the last line start is size + 1. For "quit\n",
    // of size 5, start goes 0, 5, 6; the middle round reads an empty line, which is skipped below.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text.substr(start, nl - start);
        start = nl + 1;
        ++lineNo;
        std::vector<Token> tokens;
        ScriptCommand c;
        c.line = lineNo;
        std::string err = tokenize(line, tokens, c.source);
        // Blank and comment lines are dropped after lineNo has counted them, so messages give the
        // line numbers an editor shows.
        if (err.empty() && tokens.empty()) continue;
        if (err.empty()) {
            const Syntax* s = nullptr;
            // A quoted first word does not count as a command, even when its text is the name of
            // one.
            for (const Syntax& k : kSyntax)
                if (!tokens[0].quoted && tokens[0].text == k.name) s = &k;
            if (!s) {
                err = "unknown command \"" + tokens[0].text + "\"; commands are:";
                for (const Syntax& k : kSyntax) err += std::string(" ") + k.name;
            } else {
                c.kind = s->kind;
                err = parseArguments(*s, tokens, c);
                // Comes after parseArguments because it works on the converted values, and because
                // it moves the clock total and the finger bits, which a refused line must not
                // change.
                if (err.empty()) err = checkBounds(c, frameTime, clockHours, fingersDown);
            }
        }
        if (!err.empty()) {
            r.error = file + ":" + std::to_string(lineNo) + ": " + err;
            r.script.commands.clear();
            return r;
        }
        r.script.commands.push_back(std::move(c));
    }
    return r;
}

// Collects the file in memory up to the size limit, then leaves the rest to parseScript. The
// reading loop leaves by break rather than return on an error, so that the descriptor is closed on
// every path.
ScriptParse loadScript(const std::filesystem::path& file, double frameTime) {
    namespace fs = std::filesystem;
    ScriptParse r;
    const std::string name = "the script \"" + file.string() + "\"";
    std::error_code ec;
    // Catches a folder, and also a named pipe, on which open could wait for ever. A missing file
    // passes this test and is reported by open below with the system's reason.
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
        r.error = name + " is not a file";
        return r;
    }
    // Read by hand: a stream throws on a read error, and a file that says
    // nothing of its size (/proc) must not be taken whole.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.error = "cannot read " + name + ": " + std::strerror(errno);
        return r;
    }
    std::string text;
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal arrived before any byte was read; nothing is lost, so the read is simply tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = "cannot read " + name + ": " + std::strerror(errno);
            break;
        }
        if (n == 0) break;
        // Tested before the append, so text never grows past the limit; a file of exactly
        // kScriptMaxBytes is accepted.
        if (text.size() + static_cast<std::size_t>(n) > kScriptMaxBytes) {
            r.error = name + " is larger than " + std::to_string(kScriptMaxBytes) +
                      " bytes, the most a script may hold";
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!r.error.empty()) return r;
    return parseScript(text, file.string(), frameTime);
}

// --- [running] ----------------------------------------------------------------------

ScriptRunner::ScriptRunner(Engine& engine, Script script, double frameTime, Hooks hooks,
                           std::shared_ptr<CaptureSink> logged)
    : engine_(engine),
      script_(std::move(script)),
      frameTime_(frameTime > 0 ? frameTime : 1.0 / 60.0),
      hooks_(std::move(hooks)),
      log_(logged ? logged : std::make_shared<CaptureSink>()) {
    // A sink handed in is not added here, so the caller must have put it on the log for expect-log
    // to find lines. The parameter is copied above, not moved, because this line still tests it.
    if (!logged) engine_.log().addSink(log_);
}

// Takes the sink off the log whether it was made here or handed in. The engine is held by
// reference and must outlive the runner.
ScriptRunner::~ScriptRunner() { engine_.log().removeSink(log_); }

// Runs commands until one asks for frames and returns how many to step before the next call; 0
// means the script is over and state_ says how. With `key Space down`, `frames 3`, `expect-scene
// Menu`, the first call presses the key and returns 3, and the second makes the check. next_ moves
// on before the command runs, so no command runs twice.
std::uint64_t ScriptRunner::advance() {
    while (state_ == State::Running && next_ < script_.commands.size()) {
        const std::uint64_t frames = execute(script_.commands[next_++]);
        if (frames > 0 && state_ == State::Running) return frames;
    }
    // A failed or quit script also gets here, and its state must stay as it is.
    if (state_ == State::Running) state_ = State::Finished;
    return 0;
}

void ScriptRunner::fail(const ScriptCommand& c, const std::string& found) {
    state_ = State::Failed;
    failure_ = script_.file + " line " + std::to_string(c.line) + ": " + c.source + ": " + found;
}

namespace {

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }
std::string yesNo(bool b) { return b ? "true" : "false"; }

// Compares exactly, with no tolerance for == and !=, which suits counts; a fractional value is
// better asked for with < or >.
bool holds(double found, ScriptCommand::Compare op, double want) {
    using C = ScriptCommand::Compare;
    switch (op) {
        case C::Less: return found < want;
        case C::LessEqual: return found <= want;
        case C::Equal: return found == want;
        case C::NotEqual: return found != want;
        case C::GreaterEqual: return found >= want;
        case C::Greater: return found > want;
    }
    return false;
}

// Counts print whole; anything else with the digits it needs.
std::string formatNumber(double v) {
    // Below 1e15 a double holds whole numbers exactly and the cast fits a long long, so 3.0 prints
    // as "3". Fractions, infinities and NaN go on to the stream, which prints at most six
    // significant digits by default.
    if (v == std::floor(v) && std::abs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    std::ostringstream ss;
    ss << v;
    return ss.str();
}

}  // namespace

// Only frames and wait return a count; the rest take effect at once, between two frames, and
// return 0. A failure is not returned but left in state_ by fail. The switch has no default, so a
// compiler can warn when a new Kind lacks its case.
std::uint64_t ScriptRunner::execute(const ScriptCommand& c) {
    switch (c.kind) {
        case Kind::Frames:
        case Kind::Wait:
            return framesOf(c);
        case Kind::Click:
            click(c);
            break;
        case Kind::Key:
        case Kind::Axis:
        case Kind::Touch:
            sendInput(c);
            break;
        case Kind::Mouse:
            sendMouse(c);
            break;
        case Kind::SetInt:
        case Kind::SetText:
        case Kind::Clock:
            setWorld(c);
            break;
        case Kind::Screenshot:
            screenshot(c);
            break;
        case Kind::Autoplay:
            content::Autoplay::of(engine_).setOn(c.flag);
            break;
        case Kind::Background:
        case Kind::Foreground:
            sendAway(c.kind == Kind::Background);
            break;
        case Kind::Quit:
            state_ = State::Quit;
            break;
        case Kind::ExpectInt:
        case Kind::ExpectText:
            expectStored(c);
            break;
        case Kind::ExpectActive:
        case Kind::ExpectInteractable:
        case Kind::ExpectLabel:
        case Kind::ExpectInSafeArea:
            expectObject(c);
            break;
        case Kind::ExpectScene:
            expectScene(c);
            break;
        case Kind::ExpectLog:
            expectLog(c);
            break;
        case Kind::ExpectStat:
            expectStat(c);
            break;
        case Kind::ExpectTimeScale:
            // Compared exactly; values such as 0, 0.5 and 1 have no rounding to trip over.
            if (const double v = engine_.time().timeScale; v != c.number)
                fail(c, "found " + formatNumber(v));
            break;
    }
    return 0;
}

// --- [commands] ---------------------------------------------------------------------

std::uint64_t ScriptRunner::framesOf(const ScriptCommand& c) const {
    if (c.kind == Kind::Frames) return static_cast<std::uint64_t>(c.integer);
    // Rounds to the nearest frame: at 1/60 s, `wait 0.5` is 30 frames and `wait 0.01` is 1, but
    // `wait 0.005` is 0 and the script goes on in the same frame. parseArguments refused negative
    // numbers, so the cast is sound.
    return static_cast<std::uint64_t>(std::llround(c.number / frameTime_));
}

// Calls the button's click directly, with no touch or mouse input sent. The lookup decides whether
// there is a button to click, and its reason becomes the failure.
void ScriptRunner::click(const ScriptCommand& c) {
    ui::ButtonLookup b = ui::findButtonToClick(engine_, c.name);
    if (!b.button)
        fail(c, b.why);
    else
        b.button->click();
}

void ScriptRunner::sendInput(const ScriptCommand& c) {
    Input& input = engine_.input();
    if (c.kind == Kind::Axis) {
        input.setAxis(c.name, static_cast<float>(c.number), "script");
        return;
    }
    if (c.kind == Kind::Key) {
        input.noteDevice(Input::Device::KeyboardMouse);
        switch (c.keyAction) {
            case ScriptCommand::KeyAction::Down:
                input.press(c.name);
                break;
            case ScriptCommand::KeyAction::Up:
                input.release(c.name);
                break;
            case ScriptCommand::KeyAction::Tap:
                input.tap(c.name);
                break;
        }
        return;
    }
    const ui::UiSystem& ui = ui::UiSystem::of(engine_);
    // Scaled by the screen size at the time the command runs, so one script fits any window: 0.5
    // 0.25 on a 1280 by 720 screen is 640, 180.
    const Vec2 at(static_cast<float>(c.x * ui.screenWidth()),
                  static_cast<float>(c.y * ui.screenHeight()));
    const int id = static_cast<int>(c.integer);
    switch (c.touchAction) {
        case ScriptCommand::TouchAction::Down:
            input.touchDown(id, at);
            break;
        case ScriptCommand::TouchAction::Move:
            input.touchMove(id, at);
            break;
        case ScriptCommand::TouchAction::Up:
            input.touchUp(id, at);
            break;
    }
}

void ScriptRunner::sendMouse(const ScriptCommand& c) {
    // As the window's mouse arrives: the left button is the mouse's
    // finger and the "Mouse Left" button together, in one frame.
    const ui::UiSystem& ui = ui::UiSystem::of(engine_);
    const Vec2 at(static_cast<float>(c.x * ui.screenWidth()),
                  static_cast<float>(c.y * ui.screenHeight()));
    Input& in = engine_.input();
    in.noteDevice(Input::Device::KeyboardMouse);
    // Must be read before the next line overwrites it, or the deltas of a move would come out as
    // 0.
    const Vec2 was = in.mousePosition();
    in.setMousePosition(at);
    switch (c.touchAction) {
        case ScriptCommand::TouchAction::Down:
            in.touchDown(Touch::kMouseFinger, at);
            in.press("Mouse Left");
            break;
        case ScriptCommand::TouchAction::Move:
            // With the button up a move is only hovering, and there is no finger to drag. The
            // reader does not track mouse presses as it does fingers, so this has to be asked
            // while running.
            if (in.rawButton("Mouse Left")) in.touchMove(Touch::kMouseFinger, at);
            // The axes get a tenth of the distance moved: 50 to the right adds 5. The vertical one
            // changes sign, so a y that grows by 20 adds -2.
            in.addAxisDelta(axes::kMouseX, (at.x - was.x) / 10.f);
            in.addAxisDelta(axes::kMouseY, -(at.y - was.y) / 10.f);
            break;
        case ScriptCommand::TouchAction::Up:
            in.touchUp(Touch::kMouseFinger, at);
            in.release("Mouse Left");
            break;
    }
}

// The last branch serves clock, the only other kind that execute sends here. It moves the clock by
// a signed number of hours from where it stands rather than setting a time.
void ScriptRunner::setWorld(const ScriptCommand& c) {
    if (c.kind == Kind::SetInt)
        engine_.store().setInt(c.name, static_cast<std::int32_t>(c.integer));
    else if (c.kind == Kind::SetText)
        engine_.store().setString(c.name, c.text);
    else
        engine_.clock().advanceHours(c.number);
}

void ScriptRunner::screenshot(const ScriptCommand& c) {
    // A run without the hook logs an error and carries on, so a script with screenshots can still
    // be used where nothing is drawn. Only a hook that reports failure ends the script.
    if (!hooks_.screenshot)
        engine_.log().error("screenshot " + inQuotes(c.name) + ": nothing is rendered in this run");
    else if (!hooks_.screenshot(c.name))  // it logged why
        fail(c, "the screenshot was not written");
}

// With the hook the caller handles the whole change; without it only the engine is told, and this
// function touches neither the sound nor the store.
void ScriptRunner::sendAway(bool away) {
    if (hooks_.background)
        hooks_.background(away);
    else
        engine_.setApplicationPaused(away);
}

// --- [checks] -----------------------------------------------------------------------

void ScriptRunner::expectStored(const ScriptCommand& c) {
    ProgressStore& store = engine_.store();
    // Asked first because the reads below tell types apart by their defaults, and a missing key
    // would look like a value of the other type.
    if (!store.hasKey(c.name)) {
        fail(c, "found no key " + inQuotes(c.name));
        return;
    }
    if (c.kind == Kind::ExpectInt) {
        // A text reads as either default; an integer as itself.
        const std::int32_t lo = store.getInt(c.name, std::numeric_limits<std::int32_t>::min());
        // The two reads use different defaults. An integer comes back the same both times, even if
        // it equals one of the defaults, while a text gives -2147483648 and then 2147483647, so lo
        // and hi differ.
        const std::int32_t hi = store.getInt(c.name, std::numeric_limits<std::int32_t>::max());
        if (lo != hi)
            fail(c, "found the text " + inQuotes(store.getString(c.name)));
        else if (lo != c.integer)
            fail(c, "found " + std::to_string(lo));
        return;
    }
    // The same test for texts: an integer gives back each default in turn. A stored text that
    // really is "\x01" gives "\x01" on the second read too, so it is not taken for an integer.
    const std::string a = store.getString(c.name, "\x01");
    if (a == "\x01" && store.getString(c.name, "\x02") == "\x02")
        fail(c, "found the integer " + std::to_string(store.getInt(c.name)));
    else if (a != c.text)
        fail(c, "found " + inQuotes(a));
}

// One lookup by name serves four checks, and the last branch is expect-label. A missing object is
// a failure even for `expect-active NAME false`: hidden and absent are not the same.
void ScriptRunner::expectObject(const ScriptCommand& c) {
    GameObject* o = ui::findObject(engine_, c.name);
    if (!o) {
        fail(c, "found no object named " + inQuotes(c.name));
        return;
    }
    if (c.kind == Kind::ExpectActive) {
        if (o->activeInHierarchy() != c.flag)
            fail(c, "found " + yesNo(o->activeInHierarchy()) +
                        (o->activeSelf() && !o->activeInHierarchy()
                             ? " (itself active, under a hidden parent)"
                             : ""));
    } else if (c.kind == Kind::ExpectInSafeArea) {
        // Laid out as drawn: a shown object, all of it inside the screen's
        // safe area (a notch, rounded corners, the home bar).
        ui::UiSystem& ui = ui::UiSystem::of(engine_);
        const std::optional<ui::Rect> r = ui.screenRect(*o);
        const ui::Rect safe = ui.safeRect();
        const auto text = [](const ui::Rect& x) {
            return formatNumber(x.min.x) + "," + formatNumber(x.min.y) + " to " +
                   formatNumber(x.max().x) + "," + formatNumber(x.max().y);
        };
        // No rectangle means the object is not shown, which fails rather than passing as "nothing
        // outside". An edge that just touches the safe area's edge passes, as the tests are
        // strict.
        if (!r)
            fail(c, "found it not shown");
        else if (r->min.x < safe.min.x || r->min.y < safe.min.y || r->max().x > safe.max().x ||
                 r->max().y > safe.max().y)
            fail(c, "found it at " + text(*r) + ", outside the safe area " + text(safe));
    } else if (c.kind == Kind::ExpectInteractable) {
        // Reads the button's own flag, which need not agree with whether the click command would
        // accept the button.
        if (auto* b = o->getComponent<ui::Button>(); !b)
            fail(c, "found no button on " + inQuotes(c.name));
        else if (b->interactable != c.flag)
            fail(c, "found " + yesNo(b->interactable));
    } else {
        if (auto* t = o->getComponent<ui::Text>(); !t)
            fail(c, "found no Text on " + inQuotes(c.name));
        else if (t->text != c.text)
            fail(c, "found " + inQuotes(t->text));
    }
}

void ScriptRunner::expectScene(const ScriptCommand& c) {
    const SceneInfo& s = engine_.activeScene();
    std::int64_t index = -1;
    // A name that reads wholly as a number is a build index: "5" asks for index 5, "Level5" for a
    // name. A scene named in digits alone can therefore be asked for only by its index.
    const bool byIndex = number(c.name, index);
    if (byIndex ? s.buildIndex != index : s.name != c.name)
        fail(c, "found scene " + inQuotes(s.name) + " (build index " +
                    std::to_string(s.buildIndex) + ")" +
                    (engine_.loadPending() ? ", a load is pending" : ""));
}

void ScriptRunner::expectLog(const ScriptCommand& c) {
    const std::vector<LogLine> lines = log_->lines();
    // Searches from just after the last line matched, so checks must be met in the order they are
    // written and one log line cannot satisfy two of them. Lines passed over on the way to a match
    // are not searched again.
    for (std::size_t i = logMark_; i < lines.size(); ++i) {
        if (lines[i].text.find(c.text) != std::string::npos) {
            logMark_ = i + 1;
            return;
        }
    }
    std::string found = "found no such line";
    if (lines.size() > logMark_) {
        found += "; the last were:";
        // Shows at most three lines and none from before the mark: with 10 lines and the mark at
        // 9, max(9, 7) shows one. The inner min keeps the subtraction from wrapping below zero
        // when the log has fewer than three lines.
        for (std::size_t i = std::max(logMark_, lines.size() - std::min<std::size_t>(lines.size(), 3));
             i < lines.size(); ++i)
            found.append(" ").append(inQuotes(lines[i].text));
    }
    fail(c, found);
}

void ScriptRunner::expectStat(const ScriptCommand& c) {
    // Both a missing hook and a hook that returns null mean there are no counts yet, and that
    // fails the check instead of comparing with 0.
    const render::FrameStats* stats = hooks_.stats ? hooks_.stats() : nullptr;
    if (!stats) {
        fail(c, "nothing is rendered in this run yet (run frames first)");
        return;
    }
    // The reader accepted only known names, so the 0 stands for a statistic without a value, not
    // for a misspelled one.
    const double v = stats->value(c.name).value_or(0.0);
    if (!holds(v, c.compare, c.number)) fail(c, "found " + formatNumber(v));
}

}  // namespace tq::app
