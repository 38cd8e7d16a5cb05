/*
 * Runs the connectivity probe over real loopback connections and checks the static flag it leaves
 * behind. Probe supplies the engine: probe() creates the component with its address, and settle()
 * steps frames until the request has finished. The parameterised suites vary the HTTP status and
 * the number of redirects, while the remaining tests cover a server that never answers, an engine
 * destroyed in mid-request and an address that is not a web address.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/device/web_request.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "services/check_connect.h"
#include "support/loopback_server.h"

namespace tq {
namespace {

using testing::LoopbackServer;

// connectionStatus is static and outlives the engine, so it is cleared on both sides of a test;
// otherwise one test's result would leak into the next.
struct Probe : ::testing::Test {
    Engine engine;
    Probe() {
        checkConnect::connectionStatus = false;
        // An empty scene to move to; loading it is how the hanging-server test gets rid of the
        // probe's own scene.
        engine.registerScene("Other", 1, [](Engine&) {});
    }
    ~Probe() override { checkConnect::connectionStatus = false; }

    checkConnect& probe(const std::string& url) {
        auto& c = engine.createObject("checkConnect").addComponent<checkConnect>();
        c.url = url;
        return c;
    }
    // Frames until the probe has finished (at most `limit`); false if it never did.
    bool settle(checkConnect& c, int limit = 600) {
        // The first step starts the component. Checking probing() before it could take a probe
        // that has not begun for one that has finished.
        engine.step(1.0 / 60);
        for (int i = 0; i < limit && c.probing(); ++i) {
            engine.step(1.0 / 60);
            // Frames advance game time only; the sleep gives the real connection time to progress.
            // With the default limit that is at least 600 x 2 ms = 1.2 s before giving up.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return !c.probing();
    }
};

struct ProbeCase {
    const char* name;
    int status;  // 0: nobody listens
    bool online;
};

class ProbeAnswers : public Probe, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeAnswers, SetTheFlagFromTheAnswer) {
    std::unique_ptr<LoopbackServer> server;
    std::string url;
    if (GetParam().status) {
        server = std::make_unique<LoopbackServer>(LoopbackServer::Mode::Answer, GetParam().status);
        url = server->url();
    } else {
        url = "http://127.0.0.1:" + std::to_string(LoopbackServer::refusingPort()) + "/";
    }
    // Starting from the opposite value proves that the probe wrote the flag: for 404 it starts
    // true and must become false, for 204 the reverse.
    checkConnect::connectionStatus = !GetParam().online;  // the last probe said otherwise
    auto& c = probe(url);
    ASSERT_TRUE(settle(c));
    EXPECT_EQ(checkConnect::connectionStatus, GetParam().online);
    if (server) {
        EXPECT_EQ(server->requests(), 1) << "one probe a start";
    }
}

const ProbeCase kProbes[] = {
    {"NoContent", 204, true},      {"Ok", 200, true},        {"NotFound", 404, false},
    {"ServerError", 503, false},   {"Refused", 0, false},
};
// The case name becomes the test's suffix, so names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Services, ProbeAnswers, ::testing::ValuesIn(kProbes),
                         [](const auto& p) { return std::string(p.param.name); });

struct RedirectCase {
    const char* name;
    int redirects;  // LoopbackServer::kForever: a loop
    bool online;
    int requests;   // what the server saw
};

class ProbeRedirects : public Probe, public ::testing::WithParamInterface<RedirectCase> {};

// A few redirects are followed; a loop ends after the last one allowed, and
// the probe logs its outcome once.
TEST_P(ProbeRedirects, AreFollowedAFewTimesAndTheOutcomeLoggedOnce) {
    auto logged = std::make_shared<CaptureSink>();
    engine.log().addSink(logged);
    LoopbackServer server(LoopbackServer::Mode::Answer, 204, GetParam().redirects);
    auto& c = probe(server.url());
    ASSERT_TRUE(settle(c));
    // Keeps running after the probe has finished, so that a late second request or log line would
    // still be counted below.
    for (int i = 0; i < 30; ++i) {
        engine.step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(checkConnect::connectionStatus, GetParam().online);
    EXPECT_EQ(server.requests(), GetParam().requests);
    EXPECT_EQ(logged->count("connectivity probe: "), 1u);
    EXPECT_EQ(logged->count(GetParam().online ? "connectivity probe: online (HTTP 204)"
                                              : "connectivity probe: offline ("),
              1u);
}

// Each redirect followed costs one more request, so n redirects end after n + 1. Beyond the limit
// the count stays at kMaxRedirects + 1: the last answer is yet another redirect, which is not
// followed, and the probe reports offline.
const RedirectCase kRedirects[] = {
    {"None", 0, true, 1},
    {"One", 1, true, 2},
    {"AsManyAsAllowed", device::WebGet::kMaxRedirects, true, device::WebGet::kMaxRedirects + 1},
    {"OneTooMany", device::WebGet::kMaxRedirects + 1, false, device::WebGet::kMaxRedirects + 1},
    {"Loop", LoopbackServer::kForever, false, device::WebGet::kMaxRedirects + 1},
};
INSTANTIATE_TEST_SUITE_P(Services, ProbeRedirects, ::testing::ValuesIn(kRedirects),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Probe, AHangingServerReadsOfflineAndIsDroppedWithItsScene) {
    LoopbackServer server(LoopbackServer::Mode::Hang);
    auto& c = probe(server.url());
    for (int i = 0; i < 60; ++i) {
        engine.step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(c.probing()) << "no time-out of our own";
    EXPECT_FALSE(checkConnect::connectionStatus);
    engine.loadScene("Other");
    engine.step(1.0 / 60);
    // The wait is on the server's side of the connection: it sees the hang-up only if the unloaded
    // scene really closed the request.
    EXPECT_TRUE(server.waitForHangUp(10.0)) << "the request went with its scene";
    EXPECT_FALSE(checkConnect::connectionStatus);
}

TEST_F(Probe, QuittingWithAProbeInFlightClosesItCleanly) {
    LoopbackServer server(LoopbackServer::Mode::Hang);
    {
        // A separate engine in its own block, so that it is destroyed with the request open while
        // the server is still there to notice.
        Engine e;
        e.createObject("checkConnect").addComponent<checkConnect>().url = server.url();
        for (int i = 0; i < 20; ++i) e.step(1.0 / 60);
    }
    EXPECT_TRUE(server.waitForHangUp(10.0));
}

TEST_F(Probe, OnlyWebAddressesAreFetched) {
    auto& c = probe("file:///etc/passwd");
    ASSERT_TRUE(settle(c));
    EXPECT_FALSE(checkConnect::connectionStatus);
}

}  // namespace
}  // namespace tq
