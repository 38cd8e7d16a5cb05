// Runs the real binary as a player or a script would.
#include <gtest/gtest.h>
#include <sqlite3.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

// What one finished child left behind, filled by `App::run` once the process has been reaped.
struct Outcome {
    // A run killed by a signal keeps -1, so a test that expects 0 also proves the process was not
    // ended by a signal's default action.
    int exitCode = -1;  // -1: did not exit normally
    std::string out, err;
};

// Reads the whole file byte for byte, so it serves for PNGs as well as text. A file that can't be
// opened gives an empty string, not an error, so callers that compare two results must first check
// that they hold something.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test a temporary directory of its own. Several runs within one test may share a data
// directory below it and so see each other's store; separate tests can't.
struct App : ::testing::Test {
    fs::path dir;
    App() {
        // A writable array, because `mkdtemp` replaces the X's in place with the name it chose.
        char tmpl[] = "/tmp/tq-app-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~App() override { fs::remove_all(dir); }

    // `during` runs while the child lives (to signal it); then waits up to 150 s,
    // which a sanitizer build on two cores may need.
    Outcome run(std::vector<std::string> args, std::function<void(pid_t)> during = {}) {
        // Both files are truncated at every run, so an `Outcome` holds the output of its own run
        // only.
        fs::path out = dir / "out.txt", err = dir / "err.txt";
        pid_t pid = fork();
        if (pid == 0) {
            // Redirected in the child only, so the test program's own report still goes to its
            // normal output.
            std::freopen(out.c_str(), "w", stdout);
            std::freopen(err.c_str(), "w", stderr);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
#if defined(__SANITIZE_ADDRESS__)
            // llvmpipe's shader compiler deadlocks under the sanitizer's slow
            // unwinding of mallocs; softpipe compiles nothing.
            setenv("GALLIUM_DRIVER", "softpipe", 0);
#endif
            // By convention `argv[0]` is the program itself. The pointers lead into the child's
            // own copy of `args`, which lives until `execv` replaces the process.
            std::vector<char*> argv{const_cast<char*>(TQ_BINARY)};
            for (auto& a : args) argv.push_back(a.data());
            // `execv` finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            execv(TQ_BINARY, argv.data());
            // Reached only if `execv` failed. `_exit` skips the exit handlers and buffered output
            // inherited from the test program, which would otherwise run twice. The 127 follows
            // the shell's habit for a command that can't be started.
            _exit(127);
        }
        // Runs in the parent and before the deadline is set, so the time it spends doesn't count
        // against the 150 seconds.
        if (during) during(pid);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
        // With WNOHANG, `waitpid` returns 0 while the child still runs and its pid once it has
        // ended, and that call also fills `status`.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                // A blocking wait collects the killed child, so no zombie is left. `status` then
                // says "signalled", which leaves `exitCode` at -1.
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "timberline did not finish";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Outcome r;
        // WEXITSTATUS has a meaning only after a normal exit, hence the test first.
        if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
};

TEST_F(App, HeadlessRunStopsAfterItsFramesAndLeavesTheStore) {
    fs::path data = dir / "d";
    Outcome r = run({"--headless", "--frames", "120", "--data-dir", data.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(data / "progress.db"));
    fs::path wal = data / "progress.db";
    // `+=` appends to the file name itself, giving `progress.db-wal`; `/` would add another path
    // component. SQLite removes this write-ahead file when the last connection closes properly, so
    // finding it would mean the store was left open.
    wal += "-wal";
    EXPECT_FALSE(fs::exists(wal)) << "the store is closed cleanly";
    EXPECT_NE(r.err.find("scene \"Loading\" (build index 0) loading"), std::string::npos) << r.err;
}

// The timed batch runs once, inside the run's frames, and says how long it took.
TEST_F(App, TimedFramesAreSteppedOnceAndReported) {
    // The 30 timed frames fit within the 40 of the run, so the batch can complete before the run
    // stops.
    Outcome r = run({"--headless", "--time-frames", "30", "--frames", "40", "--data-dir",
                     (dir / "d").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto at = r.out.find("timed 30 frames: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // Searching from just past the first match finds a second batch anywhere later in the output.
    EXPECT_EQ(r.out.find("timed ", at + 1), std::string::npos) << "one batch: " << r.out;
    EXPECT_NE(r.out.find(" ms a frame", at), std::string::npos) << r.out;
}

TEST_F(App, HelpListsTheOptionsAndVersionPrintsOne) {
    Outcome h = run({"--help"});
    EXPECT_EQ(h.exitCode, 0);
    for (const char* opt : {"--headless", "--dt", "--seed", "--data-dir", "--frames", "--scene",
                            "--window", "--fullscreen"})
        EXPECT_NE(h.out.find(opt), std::string::npos) << opt;
    Outcome v = run({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    // `rfind` from position 0 can match only at the very start, so this is a prefix test: 0 if the
    // output begins with the text, `npos` otherwise.
    EXPECT_EQ(v.out.rfind("timberline ", 0), 0u) << v.out;
}

TEST_F(App, BadOptionPrintsTheUsageAndExitsTwo) {
    // The value isn't a number, so the command line itself is refused. That is exit status 2,
    // while a run that starts and then fails gives 1 in the screenshot tests.
    Outcome r = run({"--frames", "many"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: timberline"), std::string::npos);
}

TEST_F(App, SettingsReachTheBackendsAndAnUnknownKeyExitsTwo) {
    // The backend name is known but the key is not; the message must quote the full dotted key.
    Outcome bad = run({"--headless", "--frames", "1", "--data-dir", (dir / "d").string(), "--set",
                       "ads.colour=red"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("unknown setting \"ads.colour\""), std::string::npos) << bad.err;
    // With no fill the coordinator's first interstitial fails within the run.
    Outcome r = run({"--headless", "--frames", "60", "--data-dir", (dir / "d").string(), "--set",
                     "ads.fill=false", "--set", "ads.load-delay=0.2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("interstitial ad failed to load an ad with error : code 3: No fill."),
              std::string::npos)
        << r.err;
    // Declared before the store, which is given it and so must not outlive it.
    tq::Log quiet;
    // Opened in the test process only after the child has ended, so this reads what really reached
    // the disk. The temporary store closes at the end of the statement.
    EXPECT_EQ(tq::SqliteStore(dir / "d", quiet).reminders().size(), 1u)
        << "the reminder is kept with the progress";
    EXPECT_FALSE(fs::exists(dir / "d" / "notifications.txt")) << "one file of ours";
}

// One way to name a start scene: `scene` is passed to `--scene` as it stands, and `logs` is text
// that must then turn up in the error output.
struct StartCase {
    const char* scene;
    const char* logs;
};

// Joins the fixture's `run` with gtest's `GetParam`, which `TEST_P` needs.
class StartScene : public App, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartScene, ByNameOrBuildIndex) {
    Outcome r = run({"--headless", "--frames", "2", "--data-dir", (dir / "d").string(), "--scene",
                     GetParam().scene});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(GetParam().logs), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    App, StartScene,
    ::testing::Values(StartCase{"Menu", "scene \"Menu\" (build index 1)"},
                      StartCase{"Weapon", "scene \"Weapon\" (build index 2)"},
                      StartCase{"Level", "scene \"Level\" (build index 3)"},
                      StartCase{"4", "scene \"Survival\" (build index 4) loading"},
                      StartCase{"5", "scene \"Hunting\" (build index 5) loading"}),
    [](const auto& p) {
        // gtest allows only letters, digits and underscores in these names and wants each one
        // unique. "Menu" stays as it is, while "4" becomes "Index4". The cast matters because
        // `isdigit` is undefined for negative values.
        std::string n = p.param.scene;
        return std::isdigit(static_cast<unsigned char>(n[0])) ? "Index" + n : n;
    });

TEST_F(App, UnknownStartSceneIsNamedAndRefused) {
    // The name must be refused, not replaced by a default scene, and the message must repeat it.
    Outcome r =
        run({"--headless", "--frames", "2", "--data-dir", (dir / "d").string(), "--scene", "Moon"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("no scene named \"Moon\""), std::string::npos) << r.err;
}

// An endless run ends cleanly on SIGTERM or Ctrl-C, with the store closed.
class Signals : public App, public ::testing::WithParamInterface<int> {};

TEST_P(Signals, EndTheRunCleanly) {
    fs::path data = dir / "d";
    // No `--frames` is given, so the signal is what ends this run. The lambda takes `data` by
    // reference, which is sound because `run` calls it before returning.
    Outcome r = run({"--headless", "--dt", "0.001", "--data-dir", data.string()}, [&](pid_t pid) {
        // Wait until it is running: the store exists once start-up is done.
        for (int i = 0; i < 500 && !fs::exists(data / "progress.db"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The file can appear a little before the main loop is under way; this pause lets the loop
        // start. The polling above gives up after 500 × 10 ms, about five seconds, and the signal
        // is sent regardless.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, GetParam());
    });
    // A signal left to its default action would kill the process and give -1, so 0 shows that it
    // was handled and the run left through its normal exit.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    fs::path wal = data / "progress.db";
    wal += "-wal";
    EXPECT_FALSE(fs::exists(wal));
}

// SIGPIPE is sent directly here; the test with a real pipe further down covers the way it normally
// arises.
INSTANTIATE_TEST_SUITE_P(App, Signals, ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGPIPE));

// A script the signal cut short did not do its job: the run says so in its
// exit status, after closing the store as cleanly as ever.
TEST_F(App, SignalDuringAScriptExitsWithTheSignalsStatus) {
    fs::path data = dir / "d";
    const fs::path script = dir / "long.txt";
    // The temporary stream closes at the end of the statement, so the script is completely on disk
    // before the child opens it. The long wait keeps `quit` from being reached before the signal
    // comes.
    std::ofstream(script) << "wait 80000\nquit\n";
    Outcome r = run({"--headless", "--dt", "0.001", "--data-dir", data.string(), "--script",
                     script.string()},
                    [&](pid_t pid) {
                        for (int i = 0; i < 500 && !fs::exists(data / "progress.db"); ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                        kill(pid, SIGTERM);
                    });
    // The shell's convention for a command ended by a signal: SIGTERM is 15, so 143. It must be a
    // real exit with that status, since a process killed outright would show as -1.
    EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.err;
    fs::path wal = data / "progress.db";
    wal += "-wal";
    EXPECT_FALSE(fs::exists(wal));
}

// One seed and one frame time give the same hunt: the same last frame, byte
// for byte, and the same stored progress.
TEST_F(App, SameSeedPlaysTheSameHunt) {
    const fs::path script = dir / "hunt.txt";
    std::ofstream(script) << "frames 5\nclick GotIT\nkey W down\nwait 0.25\nkey W up\n"
                             "key \"Mouse Left\" tap\nwait 0.25\nquit\n";
    // Each play gets a data directory and a picture of its own, so the second starts from an empty
    // store and not from the progress of the first.
    auto play = [&](const char* name) {
        const fs::path data = dir / name;
        Outcome r = run({"--headless", "--seed", "77", "--scene", "5", "--window", "160x120",
                         "--data-dir", data.string(), "--script", script.string(), "--screenshot",
                         (dir / (std::string(name) + ".png")).string()});
        return std::make_pair(r, data);
    };
    auto [first, firstData] = play("a");
    // Only the first run may skip the test. Once it has drawn, the machine has shown it can, and a
    // second run that fails is a real failure.
    if (first.err.find("cannot open a window") != std::string::npos ||
        first.err.find("cannot create an OpenGL") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL here: " << first.err;
    ASSERT_EQ(first.exitCode, 0) << first.err;
    auto [second, secondData] = play("b");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string shotA = slurp(dir / "a.png"), shotB = slurp(dir / "b.png");
    // Two missing files would both read as empty and compare equal, so the first must hold
    // something.
    ASSERT_FALSE(shotA.empty());
    // Compared inside EXPECT_TRUE so that a failure prints this sentence and not two PNGs' worth
    // of bytes.
    EXPECT_TRUE(shotA == shotB) << "the last frames differ";
    // Lists the stored pairs as `key=value` text, sorted by key so that the order of writing
    // doesn't matter. The rows are compared and not the database files, whose bytes may differ for
    // the same content.
    auto rows = [](const fs::path& data) {
        std::vector<std::string> out;
        sqlite3* db = nullptr;
        // Read-only mode also means a missing database is an error, where the default mode would
        // create an empty one.
        if (sqlite3_open_v2((data / "progress.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            // `quote` writes each value as an SQL literal, so blobs become readable hex and the
            // text '1' stays distinct from the number 1.
            sqlite3_exec(
                db, "SELECT key || '=' || quote(value) FROM kv ORDER BY key",
                [](void* o, int, char** v, char**) {
                    // SQLite passes a null pointer for an SQL NULL, which can't be made into a
                    // `std::string`.
                    static_cast<std::vector<std::string>*>(o)->push_back(v[0] ? v[0] : "");
                    // Any other result would stop the query at this row.
                    return 0;
                },
                &out, nullptr);
        }
        // Needed after a failed open too, since SQLite usually hands back a handle even then.
        // Closing a null handle does nothing.
        sqlite3_close(db);
        return out;
    };
    EXPECT_EQ(rows(firstData), rows(secondData));
}

TEST_F(App, WindowedRunOpensAGlWindowOffscreen) {
    // The one run here without `--headless` that isn't about parsing options; the offscreen video
    // driver set by `run` stands in for a display.
    Outcome r = run({"--frames", "5", "--data-dir", (dir / "d").string(), "--window", "320x240"});
    if (r.err.find("cannot open a window") != std::string::npos ||
        r.err.find("cannot create an OpenGL") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL here: " << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(App, HeadlessScreenshotWritesTheLastFrameAsPng) {
    const fs::path shot = dir / "s.png";
    Outcome r = run({"--headless", "--scene", "renderdemo", "--frames", "3", "--window", "320x240",
                     "--data-dir", (dir / "d").string(), "--screenshot", shot.string()});
    if (r.err.find("cannot open a window") != std::string::npos ||
        r.err.find("cannot create an OpenGL") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL here: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // PNG signature, then the header chunk with the size, big-endian.
    const std::string png = slurp(shot);
    // The height ends at byte 23, so the reads below need at least 24 bytes.
    ASSERT_GT(png.size(), 24u);
    // The signature's first byte is not a letter; the three letters follow it.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Puts four bytes together, highest first: 320 is stored as 00 00 01 40, giving 256 + 64.
    // Without the casts a byte above 127 could turn negative; the 0xF0 in the height of 240 would
    // count as -16 where `char` is signed.
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    // The signature takes 8 bytes, the chunk's length 4 and its type 4, so the width starts at 16
    // and the height at 20.
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 240u);

    // The folder for the picture is missing. The options themselves are well formed, so the status
    // is 1, not the 2 of a bad command line.
    Outcome bad = run({"--headless", "--frames", "1", "--data-dir", (dir / "d").string(),
                       "--screenshot", (dir / "missing" / "s.png").string()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("does not exist"), std::string::npos) << bad.err;
}

// A write that fails (a full disk) is a failed run, never "screenshot written":
// from the command line and from a script.
TEST_F(App, AScreenshotThatCannotBeWrittenFailsTheRun) {
    const fs::path script = dir / "shoot.txt";
    // `/dev/full` is a Linux device that opens normally but fails each write with "No space left
    // on device", so it tests the write and not the opening.
    std::ofstream(script) << "frames 2\nscreenshot /dev/full\nframes 2\n";
    const std::vector<std::vector<std::string>> lines = {
        {"--screenshot", "/dev/full"},
        {"--script", script.string()},
    };
    // A skip inside the loop returns from the whole test, not just from this round.
    for (const auto& line : lines) {
        std::vector<std::string> args{"--headless", "--frames", "5", "--window", "160x120",
                                      "--data-dir", (dir / "d").string()};
        args.insert(args.end(), line.begin(), line.end());
        Outcome r = run(args);
        if (r.err.find("cannot open a window") != std::string::npos ||
            r.err.find("cannot create an OpenGL") != std::string::npos)
            GTEST_SKIP() << "no offscreen GL here: " << r.err;
        // `line[0]` tells which of the two ways failed.
        EXPECT_EQ(r.exitCode, 1) << line[0] << "\n" << r.err;
        EXPECT_NE(r.err.find("no screenshot \"/dev/full\": the file cannot be written: No space "
                             "left on device"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("screenshot written"), std::string::npos) << r.err;
    }
}

// Headless, only the captured frames are drawn: the script's two screenshots
// and the last frame, not the 600 frames between them.
TEST_F(App, AHeadlessRunDrawsOnlyTheFramesItCaptures) {
    const fs::path script = dir / "shots.txt";
    // There is no `--frames` here, so the script sets the length: 100 + 400 + 100 = 600 frames.
    std::ofstream(script) << "frames 100\nscreenshot " << (dir / "a.png").string()
                          << "\nframes 400\nscreenshot " << (dir / "b.png").string()
                          << "\nframes 100\n";
    Outcome r = run({"--headless", "--scene", "5", "--window", "160x120", "--data-dir",
                     (dir / "d").string(), "--script", script.string(), "--screenshot",
                     (dir / "c.png").string()});
    if (r.err.find("cannot open a window") != std::string::npos ||
        r.err.find("cannot create an OpenGL") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL here: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The three are a.png after frame 100, b.png after frame 500, and c.png, which the command
    // line asks for at the end.
    EXPECT_NE(r.err.find("drew 3 of 600 frames"), std::string::npos) << r.err;
    for (const char* f : {"a.png", "b.png", "c.png"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
    EXPECT_NE(slurp(dir / "a.png"), slurp(dir / "b.png")) << "each shot shows its own frame";
}

// A reader that goes away (`--stats | head -1`) ends the run as SIGTERM does:
// the store closed, exit 0, not killed by the broken pipe.
TEST_F(App, ABrokenPipeEndsTheRunCleanly) {
    const fs::path data = dir / "d";
    // `run` sends output to a file, which can't lose its reader, so this test starts the child
    // itself. Index 0 is the reading end and 1 the writing end.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        // The child must not keep a reading end: while any is open, the pipe still has a reader
        // and writing to it would not fail.
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::freopen((dir / "err.txt").c_str(), "w", stderr);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // With no `--frames` the run is endless, so it has to notice the broken pipe to stop. The
        // cast makes the final argument a true pointer, as a variadic call requires.
        execl(TQ_BINARY, TQ_BINARY, "--headless", "--stats", "--dt", "0.25", "--window", "160x120",
              "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the parent's copy is gone, the child holds the last writing end. If it dies before
    // printing a line, `read` returns 0 and the loop below ends instead of hanging.
    close(pipeFds[1]);
    // Read the first line, as `head -1` does, then go away.
    std::string first;
    char ch = 0;
    while (read(pipeFds[0], &ch, 1) == 1 && ch != '\n') first.push_back(ch);
    // This was the last reading end, so the child's next write to its output raises SIGPIPE or
    // fails with EPIPE.
    close(pipeFds[0]);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "timberline did not end after its reader went away";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string err = slurp(dir / "err.txt");
    // An empty first line is required as well: a run that did print statistics had started, and
    // must pass the checks below.
    if (first.empty() && (err.find("cannot open a window") != std::string::npos ||
                          err.find("cannot create an OpenGL") != std::string::npos))
        GTEST_SKIP() << "no offscreen GL here: " << err;
    EXPECT_EQ(first.rfind("stats: ", 0), 0u) << first;
    // Comes before WEXITSTATUS, which means nothing for a process killed by a signal, and names
    // that signal when it fails.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    fs::path wal = data / "progress.db";
    wal += "-wal";
    EXPECT_FALSE(fs::exists(wal)) << "the store is closed cleanly";
}

// The same frames through OpenGL ES 3.0 (a phone's API) and desktop OpenGL 3.3.
TEST_F(App, GlesDrawsWhatDesktopGlDraws) {
    for (const char* scene : {"5", "renderdemo"}) {
        // Adds the scene to each failure message inside this round of the loop.
        SCOPED_TRACE(scene);
        auto shoot = [&](bool gles) {
            const fs::path shot = dir / (std::string(scene) + (gles ? "-es.png" : "-gl.png"));
            std::vector<std::string> args{"--headless", "--scene",    scene,
                                          "--frames",   "10",         "--window",
                                          "320x180",    "--data-dir", (dir / "d").string(),
                                          "--screenshot", shot.string()};
            if (gles) args.push_back("--gles");
            Outcome r = run(args);
            return std::make_pair(r, shot);
        };
        auto [gl, glShot] = shoot(false);
        // Desktop GL goes first, so a machine that can't draw at all skips here, before OpenGL ES
        // is tried.
        if (gl.err.find("cannot open a window") != std::string::npos ||
            gl.err.find("cannot create an OpenGL") != std::string::npos)
            GTEST_SKIP() << "no offscreen GL here: " << gl.err;
        ASSERT_EQ(gl.exitCode, 0) << gl.err;
        auto [es, esShot] = shoot(true);
        if (es.err.find("cannot create an OpenGL ES 3.0 context") != std::string::npos)
            GTEST_SKIP() << "no OpenGL ES 3.0 here: " << es.err;
        ASSERT_EQ(es.exitCode, 0) << es.err;
        // Shows the option took effect; otherwise desktop GL might be compared with itself and
        // pass.
        EXPECT_NE(es.err.find("rendering through OpenGL ES 3"), std::string::npos) << es.err;
        int w1 = 0, h1 = 0, w2 = 0, h2 = 0, n = 0;
        // The final 3 asks for RGB whatever the file holds, so both buffers have the same layout;
        // `n` only receives the file's own channel count. The result is null if the file can't be
        // decoded.
        stbi_uc* a = stbi_load(glShot.c_str(), &w1, &h1, &n, 3);
        stbi_uc* b = stbi_load(esShot.c_str(), &w2, &h2, &n, 3);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(w1, w2);
        ASSERT_EQ(h1, h2);
        double diff = 0;
        const std::size_t bytes = static_cast<std::size_t>(w1) * static_cast<std::size_t>(h1) * 3;
        for (std::size_t i = 0; i < bytes; ++i) diff += std::abs(int(a[i]) - int(b[i]));
        stbi_image_free(a);
        stbi_image_free(b);
        // The scale is 0 to 255. For 320×180 there are 172,800 values, so the differences may add
        // up to just under 345,600. Small differences in rounding and edges pass; a missing object
        // or a wrong colour over a large area does not.
        EXPECT_LT(diff / static_cast<double>(bytes), 2.0) << "mean difference per channel";
    }
}

}  // namespace

namespace {

// The model viewer at a known moment (the deer grazing, half a second into
// its stop) against a picture of it taken when the models were made: a
// model, clip or skinning change that moves the picture shows here. After a
// wanted change take a new one: `timberline --headless --scene models
// --frames 150 --window 320x180 --screenshot tests/app/reference/models_deer_graze.png`.
TEST_F(App, ModelViewerMatchesItsReference) {
    const fs::path shot = dir / "models.png";
    Outcome r = run({"--headless", "--scene", "models", "--frames", "150", "--window", "320x180",
                     "--data-dir", (dir / "d").string(), "--screenshot", shot.string()});
    if (r.err.find("cannot open a window") != std::string::npos ||
        r.err.find("cannot create an OpenGL") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL here: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0, n = 0;
    stbi_uc* a = stbi_load(shot.c_str(), &w1, &h1, &n, 3);
    // The macro must be a string literal, as it is joined to the file name at compile time. The
    // reference has to be the size requested above, or the size checks stop the test.
    stbi_uc* b = stbi_load(TQ_REFERENCE_DIR "/models_deer_graze.png", &w2, &h2, &n, 3);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    // Everywhere, and where the deer stands (the middle of the picture),
    // where a wrong pose or a missing body would show most.
    double all = 0, middle = 0;
    std::size_t middlePixels = 0;
    for (int y = 0; y < h1; ++y)
        for (int x = 0; x < w1; ++x)
            for (int c = 0; c < 3; ++c) {
                // Rows from the top, three bytes to a pixel: at width 320, x = 10, y = 2, c = 1 is
                // (2 × 320 + 10) × 3 + 1 = 1951.
                const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w1) +
                                       static_cast<std::size_t>(x)) * 3 + static_cast<std::size_t>(c);
                const int d = std::abs(int(a[i]) - int(b[i]));
                all += d;
                // The middle half each way. At 320×180 that is x from 81 to 239 and y from 46 to
                // 134, or 14,151 pixels.
                if (x > w1 / 4 && x < 3 * w1 / 4 && y > h1 / 4 && y < 3 * h1 / 4) {
                    middle += d;
                    // Counts once per channel, so it reaches 42,453 there, three times the number
                    // of pixels. `middle` is summed the same way, so the quotient below is a mean
                    // per channel too.
                    ++middlePixels;
                }
            }
    stbi_image_free(a);
    stbi_image_free(b);
    EXPECT_LT(all / (static_cast<double>(w1) * h1 * 3), 2.0) << "mean difference per channel";
    // The middle is about a quarter of the picture, so a mean difference of 4 confined to it adds
    // only about 1 to the overall mean and would pass the check above. This one catches it.
    EXPECT_LT(middle / static_cast<double>(middlePixels), 4.0) << "in the middle";
}

}  // namespace
