// The URL opener: which addresses are opened, the recording double, and the
// desktop opener handing the address to its program as one argument.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "platform/device/url_opener.h"
#include "platform/engine/engine.h"

namespace tq::device {
namespace {

// One address with the verdict expected for it; the name becomes part of the test's name, so it
// may hold only letters, digits and underscores.
struct UrlCase {
    const char* name;
    // A std::string and not a C string, so that an address can contain a zero byte, as the "nul"
    // row does.
    std::string url;
    bool openable;
};

class OpenableUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(OpenableUrl, OnlyPlainWebAddressesAreOpened) {
    EXPECT_EQ(isOpenableUrl(GetParam().url), GetParam().openable) << GetParam().url;
}

// The scheme must be lower-case http or https with a host after it, and spaces and control
// characters are refused anywhere. Shell characters are accepted, since the address reaches the
// program as a single argument. In the "nul" row, length 21 is the 20 characters up to the last
// slash plus the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenableUrl,
    ::testing::Values(
        UrlCase{"https", "https://example.org/privacy", true},
        UrlCase{"http", "http://example.org", true},
        UrlCase{"storeQuery",
                "https://play.example.com/store/apps/details?id=com.a.b&referrer=utm_source%3Dx",
                true},
        UrlCase{"shellCharsInQuery", "https://example.org/?a=$(rm)&b=`x`;c|d", true},
        UrlCase{"empty", "", false},
        UrlCase{"noHost", "https://", false},
        UrlCase{"pathOnlyHost", "https:///etc/passwd", false},
        UrlCase{"file", "file:///etc/passwd", false},
        UrlCase{"javascript", "javascript:alert(1)", false},
        UrlCase{"market", "market://details?id=com.a.b", false},
        UrlCase{"upperScheme", "HTTPS://example.org", false},
        UrlCase{"leadingSpace", " https://example.org", false},
        UrlCase{"space", "https://example.org/a b", false},
        UrlCase{"tab", "https://example.org/\tx", false},
        UrlCase{"newline", "https://example.org/\nerror: forged", false},
        UrlCase{"nul", std::string("https://example.org/\0x", 21), false},
        UrlCase{"del", "https://example.org/\x7f", false},
        UrlCase{"optionLike", "--help", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RecordingUrlOpener, KeepsOpenedAndRefusedAddressesAndLogsRefusals) {
    Log log;
    auto capture = std::make_shared<CaptureSink>();
    log.addSink(capture);
    // This opener applies the same rule but starts no program; it just keeps what it was given.
    RecordingUrlOpener opener(&log);
    EXPECT_TRUE(opener.open("https://example.org/privacy"));
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    ASSERT_EQ(opener.opened().size(), 1u);
    EXPECT_EQ(opener.opened()[0], "https://example.org/privacy");
    ASSERT_EQ(opener.refused().size(), 1u);
    EXPECT_EQ(capture->count("not opening \"file:///etc/passwd\""), 1u);
}

TEST(UrlOpenerLocator, EngineHandsOutTheProvidedOpener) {
    Engine engine;
    // Before an opener is installed the lookup gives null, so callers have to check.
    EXPECT_EQ(urlOpener(engine), nullptr);
    installUrlOpener(engine, /*headless=*/true);
    // The cast shows that a headless engine gets the recording opener. The count below then shows
    // that urlOpener() returns that same object.
    auto* recording = dynamic_cast<RecordingUrlOpener*>(engine.service<UrlOpener>());
    ASSERT_NE(recording, nullptr);
    EXPECT_TRUE(urlOpener(engine)->open("https://example.org"));
    EXPECT_EQ(recording->opened().size(), 1u);
}

// A stand-in for xdg-open that writes its argument count and first argument.
class DesktopOpener : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep runs at the same time out of each other's
        // directories.
        dir_ = std::filesystem::temp_directory_path() /
               ("tq-url-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        script_ = dir_ / "fake-open";
        out_ = dir_ / "args";
        // printf repeats its format for each argument, giving the count on one line and the
        // address on the next. The script writes to a temporary name and then renames it, so the
        // result file is complete as soon as it exists. The stream is closed at the end of this
        // statement, before the script is run.
        std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out_.string()
                               << ".tmp\"\nmv \"" << out_.string() << ".tmp\" \"" << out_.string()
                               << "\"\n";
        // Without the execute permission the script could not be started as a program.
        std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
        log_.addSink(capture_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Reaps until the child ended (bounded), as frames would.
    void reapUntilDone(DesktopUrlOpener& opener) {
        // At most 500 rounds of 10 ms, about 5 s, so a child that hangs fails the test instead of
        // blocking it.
        for (int i = 0; i < 500 && opener.running() > 0; ++i) {
            opener.reap();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::filesystem::path dir_, script_, out_;
    Log log_;
    std::shared_ptr<CaptureSink> capture_ = std::make_shared<CaptureSink>();
};

TEST_F(DesktopOpener, PassesTheAddressAsOneArgumentAndReapsTheChild) {
    DesktopUrlOpener opener(log_, script_.string());
    // The & and ; would end a command in a shell; a first argument equal to the whole address
    // shows that none took it apart.
    const std::string url = "https://example.org/app?id=com.a.b&referrer=x;touch%20y";
    ASSERT_TRUE(opener.open(url));
    // The result file can be read only after the child has ended.
    reapUntilDone(opener);
    EXPECT_EQ(opener.running(), 0u);
    std::ifstream in(out_);
    std::string count, first;
    std::getline(in, count);
    std::getline(in, first);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(first, url);
}

TEST_F(DesktopOpener, RefusesBadAddressesWithoutStartingAnything) {
    DesktopUrlOpener opener(log_, script_.string());
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    EXPECT_FALSE(opener.open("https://example.org/a b"));
    EXPECT_EQ(opener.running(), 0u);
    // The script would have written this file, so its absence shows that nothing was started.
    EXPECT_FALSE(std::filesystem::exists(out_));
    EXPECT_EQ(capture_->count("not opening"), 2u);
}

TEST_F(DesktopOpener, MissingProgramIsLoggedNotFatal) {
    DesktopUrlOpener opener(log_, (dir_ / "no-such-program").string());
    bool started = opener.open("https://example.org");
    // Returns at once if nothing was started; otherwise the failure is noticed when the child is
    // reaped.
    reapUntilDone(opener);
    EXPECT_EQ(opener.running(), 0u);
    // glibc reports a failed exec from posix_spawnp itself; either way one error.
    if (!started) EXPECT_TRUE(capture_->contains("could not start"));
    else EXPECT_TRUE(capture_->contains("was not found"));
}

}  // namespace
}  // namespace tq::device
