#pragma once
// Automation scripts (`timberline --script FILE`): one command a line, '#'
// starts a comment, quoted texts take \" and \\.
//
//   frames N                      run N frames
//   wait SECONDS                  run SECONDS / frame time frames (any time scale)
//   click NAME                    press the shown, interactable button bound to
//                                 the operation NAME, else the button on the
//                                 object NAME or at the path Parent/Child
//   key NAME down|up|tap          an Input button ("Space", "Escape", "Mouse Left")
//   axis NAME VALUE               an Input axis, held until set again
//   touch ID down|move|up X Y     finger ID (0-9) at X, Y, fractions of the
//                                 window from its top-left corner in [0, 1];
//                                 move and up need the finger down
//   set-int KEY V                 write the progress store
//   set-text KEY "V"
//   clock +HOURS                  move the local clock the game reads (or -HOURS)
//   background / foreground       the app sent away (a call, focus lost) and back
//   screenshot FILE               the last frame as a PNG; one not written
//                                 fails the run
//   quit                          end the run (exit code 0)
//   expect-int KEY V              checks; the first that fails ends the run
//   expect-text KEY "V"           with exit code 1, naming its line, the
//   expect-active OBJECT true|false   command and what was found
//   expect-interactable OBJECT true|false
//   expect-label OBJECT "TEXT"    the Text on that object
//   expect-scene NAME|INDEX
//   expect-log "TEXT"             a log line containing TEXT after the line the
//                                 previous expect-log matched
//   expect-stat NAME OP VALUE     a count of the last rendered frame, OP one of
//                                 < <= == != >= > ("expect-stat drawCalls <= 200";
//                                 names: render::FrameStats::names())
//   expect-time-scale VALUE       the game's time scale (0 while a panel holds
//                                 the mission, 1 while it runs)
//
// The whole file is read before anything runs; a malformed line is reported
// with its number (exit code 2). Objects are found by name or by a path that
// may start at any level, hidden ones included.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq {
class Engine;
class CaptureSink;
}  // namespace tq

namespace tq::render {
struct FrameStats;
}

namespace tq::app {

struct ScriptCommand {
    enum class Kind {
        Frames,
        Wait,
        Click,
        Key,
        Axis,
        Touch,
        Mouse,
        SetInt,
        SetText,
        Clock,
        Background,
        Foreground,
        Screenshot,
        Quit,
        ExpectInt,
        ExpectText,
        ExpectActive,
        ExpectInteractable,
        ExpectLabel,
        ExpectInSafeArea,
        ExpectScene,
        ExpectLog,
        ExpectStat,
        ExpectTimeScale,
        Autoplay,
    };
    enum class KeyAction { Down, Up, Tap };
    enum class Compare { Less, LessEqual, Equal, NotEqual, GreaterEqual, Greater };
    enum class TouchAction { Down, Move, Up };

    Kind kind = Kind::Quit;
    int line = 0;
    std::string source;        // the line as written, comment and edges trimmed
    std::string name;          // object, key, button, axis, scene or file
    std::string text;          // quoted text
    double number = 0.0;       // seconds, hours, axis value or time scale
    std::int64_t integer = 0;  // frames or stored value
    bool flag = false;
    KeyAction keyAction = KeyAction::Tap;
    TouchAction touchAction = TouchAction::Down;
    double x = 0.0, y = 0.0;  // touch: fractions of the window
    Compare compare = Compare::Equal;  // expect-stat
};

struct Script {
    std::string file;  // for messages
    std::vector<ScriptCommand> commands;
};

struct ScriptParse {
    Script script;
    std::string error;  // "FILE:LINE: ..." for the first malformed line
};

// Bounds a run can honour: `wait` and `frames` at most a day of game time at
// the fixed frame time [s, > 0], `clock` at most 100 years away in total.
inline constexpr double kScriptMaxGameSeconds = 24.0 * 3600.0;
inline constexpr double kScriptMaxClockHours = 100.0 * 365.25 * 24.0;
inline constexpr int kScriptMaxFinger = 9;
// A script file holds at most this many bytes (some 20,000 lines); a longer
// one is refused before it runs.
inline constexpr std::size_t kScriptMaxBytes = 1 << 20;

ScriptParse parseScript(std::string_view text, std::string file = "script",
                        double frameTime = 1.0 / 60.0);
// The file must be a regular, readable file of at most kScriptMaxBytes.
ScriptParse loadScript(const std::filesystem::path& file, double frameTime = 1.0 / 60.0);

// Runs a script against a live engine between frames.
class ScriptRunner {
  public:
    enum class State { Running, Finished, Quit, Failed };
    struct Hooks {
        // Writes the last frame to the file; false when it could not (it logs why).
        std::function<bool(const std::filesystem::path&)> screenshot;
        // The last rendered frame's counts; null while nothing is rendered.
        std::function<const render::FrameStats*()> stats;
        // Sends the app to the background (true) or back; without it only
        // the engine's components hear it.
        std::function<void(bool)> background;
    };

    // frameTime: real seconds a frame advances (turns `wait` into frames).
    // `logged`, when given, already listens to the engine's log, so that
    // expect-log sees the lines of the start-up before the runner was made.
    ScriptRunner(Engine& engine, Script script, double frameTime, Hooks hooks = {},
                 std::shared_ptr<CaptureSink> logged = nullptr);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs commands up to the next that asks for frames; returns how many
    // frames to run before calling again, 0 once the script is over.
    std::uint64_t advance();
    State state() const { return state_; }
    // Why it failed: "FILE line N: COMMAND: found ...".
    const std::string& failure() const { return failure_; }

  private:
    // Runs one command; returns frames to run after it.
    std::uint64_t execute(const ScriptCommand& c);
    void fail(const ScriptCommand& c, const std::string& found);

    // The commands, one step each.
    std::uint64_t framesOf(const ScriptCommand& c) const;  // frames, wait
    void click(const ScriptCommand& c);
    void sendInput(const ScriptCommand& c);  // key, axis, touch
    void sendMouse(const ScriptCommand& c);  // the window's mouse: finger and button together
    void setWorld(const ScriptCommand& c);   // set-int, set-text, clock
    void screenshot(const ScriptCommand& c);
    void sendAway(bool away);  // background, foreground
    // The checks; each fails the run with what it found.
    void expectStored(const ScriptCommand& c);  // expect-int, expect-text
    void expectObject(const ScriptCommand& c);  // expect-active, -interactable, -label
    void expectScene(const ScriptCommand& c);
    void expectLog(const ScriptCommand& c);
    void expectStat(const ScriptCommand& c);

    Engine& engine_;
    Script script_;
    double frameTime_;
    Hooks hooks_;
    std::shared_ptr<CaptureSink> log_;
    std::size_t logMark_ = 0;  // expect-log searches from this line on
    std::size_t next_ = 0;
    State state_ = State::Running;
    std::string failure_;
};

}  // namespace tq::app
