/*
 * Exercises the rotating promotion banners: which of three slots is shown, depending on the
 * connection flag, the draw and the apps already installed. The fixture builds the scene with one
 * handler, three slots, a package-list bridge standing in for the device and an opener that
 * records addresses. Tests advance the rotation with draw(), then compare shown() with the slot
 * that slotIndex() gives for the number drawn. The last tests call the handler directly, without
 * stepping frames.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/device/android_bridge.h"
#include "platform/device/url_opener.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "services/ad_handler.h"
#include "services/check_connect.h"

namespace tq {
namespace {

constexpr double kDt = 1.0 / 3;      // the longest frame: 12 frames a draw
// Twelve frames of 1/3 s make 4 s of game time, the span between two draws.
constexpr int kFramesPerDraw = 12;

struct Promotion : ::testing::Test {
    Engine engine{1234};
    std::shared_ptr<device::PackageListBridge> bridge = std::make_shared<device::PackageListBridge>();
    std::shared_ptr<device::RecordingUrlOpener> opener = std::make_shared<device::RecordingUrlOpener>();
    AdHandler* handler = nullptr;
    GameObject* slots[3] = {};  // A, B, C

    Promotion() {
        // The flag is static and normally set by the connectivity probe. No probe runs here, so it
        // is set by hand and cleared again in the destructor for the tests that follow.
        checkConnect::connectionStatus = true;
        engine.provide<device::AndroidBridge>(bridge);
        engine.provide<device::UrlOpener>(opener);
        Engine::Batch batch(engine);
        const char* names[3] = {"PromoSlotA", "PromoSlotB", "PromoSlotC"};
        for (int i = 0; i < 3; ++i) slots[i] = &engine.createObject(names[i]);
        // The scene's own state: A shows, B and C wait.
        slots[1]->setActive(false);
        slots[2]->setActive(false);
        handler = &engine.createObject("AdHandler").addComponent<AdHandler>();
        handler->slotA = slots[0];
        handler->slotB = slots[1];
        handler->slotC = slots[2];
        handler->packageA = "com.example.a";
        handler->packageB = "com.example.b";
        handler->packageC = "com.example.c";
        handler->storePageA = AdHandler::storePageFor("com.example.a");
        handler->storePageB = AdHandler::storePageFor("com.example.b");
        handler->storePageC = AdHandler::storePageFor("com.example.c");
    }
    ~Promotion() override { checkConnect::connectionStatus = false; }

    std::array<bool, 3> shown() const {
        return {slots[0]->activeSelf(), slots[1]->activeSelf(), slots[2]->activeSelf()};
    }
    // Runs one draw (the first in the start frame) and returns the slot drawn.
    int draw() {
        for (int i = 0; i < kFramesPerDraw; ++i) engine.step(kDt);
        return handler->adRandom;
    }
    // Numbers and slots run in opposite directions: 3 is slot A (index 0), 2 is slot B (index 1)
    // and 1 is slot C (index 2).
    static int slotIndex(int adRandom) { return adRandom == 3 ? 0 : adRandom == 2 ? 1 : 2; }
};

TEST_F(Promotion, OfflineTheBannersKeepTheirSceneState) {
    checkConnect::connectionStatus = false;
    for (int i = 0; i < 30; ++i) draw();
    EXPECT_EQ(shown(), (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(bridge->calls, 0) << "nothing is asked offline";
}

TEST_F(Promotion, WithNothingInstalledEachDrawShowsItsSlotAlone) {
    for (int i = 0; i < 30; ++i) {
        const int r = draw();
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 3);
        std::array<bool, 3> want{false, false, false};
        // Exactly one slot may be on, so the draw has to hide the previous banner as well as show
        // its own.
        want[slotIndex(r)] = true;
        EXPECT_EQ(shown(), want) << "draw " << i << " picked " << r;
    }
}

TEST_F(Promotion, WithEverythingInstalledNoDrawChangesAnything) {
    bridge->setInstalled({"com.example.a", "com.example.b", "com.example.c"});
    for (int i = 0; i < 30; ++i) draw();
    EXPECT_EQ(shown(), (std::array<bool, 3>{true, false, false}));
    // Shows that lookups did take place, so the unchanged banners come from the answers and not
    // from a rotation that never ran.
    EXPECT_GT(bridge->asked.size(), 0u);
}

TEST_F(Promotion, AnInstalledAppIsNeverShownAndLeavesThePreviousBanner) {
    bridge->setInstalled({"com.example.a"});
    // The scene starts with A showing, and a draw of an installed app leaves the banners alone.
    // Without hiding A first, it would stay visible until another slot was drawn.
    slots[0]->setActive(false);
    std::array<bool, 3> before = shown();
    int drawsOfA = 0;
    for (int i = 0; i < 60; ++i) {
        const int r = draw();
        if (r == 3) {
            ++drawsOfA;
            EXPECT_EQ(shown(), before) << "a draw of the installed app changes nothing";
        }
        EXPECT_FALSE(shown()[0]);
        before = shown();
    }
    EXPECT_GT(drawsOfA, 0);
}

TEST_F(Promotion, AFailingLookupCountsAsNotInstalled) {
    // All three apps are listed as installed, but the lookup of B fails. B can therefore appear
    // only if a failure is read as "not installed". The new bridge is provided before the first
    // frame, so no draw uses the old one.
    bridge = std::make_shared<device::PackageListBridge>(
        std::vector<std::string>{"com.example.a", "com.example.b", "com.example.c"},
        std::vector<std::string>{"com.example.b"});
    engine.provide<device::AndroidBridge>(bridge);
    bool sawB = false;
    for (int i = 0; i < 30; ++i)
        if (draw() == 2) {
            sawB = true;
            EXPECT_EQ(shown(), (std::array<bool, 3>{false, true, false}));
        }
    EXPECT_TRUE(sawB);
}

TEST_F(Promotion, RotationStopsWhileTimeStandsStill) {
    draw();
    engine.time().setTimeScale(0.0);
    const auto asked = bridge->asked.size();
    for (int i = 0; i < 10; ++i) draw();
    EXPECT_EQ(bridge->asked.size(), asked);
    engine.time().setTimeScale(1.0);
    draw();
    // A draw asks about one package, and any twelve running frames hold one draw, so the count
    // grows by exactly one wherever the pause fell.
    EXPECT_EQ(bridge->asked.size(), asked + 1) << "and resumes with it";
}

TEST_F(Promotion, EachSlotComesAboutOneTimeInThree) {
    std::array<int, 3> counts{};
    const int n = 3000;
    // Draws are 1 to 3, shifted to indexes 0 to 2; counts[0] therefore belongs to slot C.
    for (int i = 0; i < n; ++i) ++counts[static_cast<std::size_t>(draw() - 1)];
    double chi2 = 0;
    // With 1000 expected for each slot, counts of 1050, 1000 and 950 give 2.5 + 0 + 2.5 = 5, well
    // under the bound.
    for (int c : counts) chi2 += (c - n / 3.0) * (c - n / 3.0) / (n / 3.0);
    // Two degrees of freedom: 13.8 is the 0.1 % tail.
    EXPECT_LT(chi2, 13.8) << counts[0] << " " << counts[1] << " " << counts[2];
}

TEST_F(Promotion, StorePagesCarryTheReferrer) {
    handler->PromoA();
    handler->PromoB();
    // Goes through the handler's call by name, where the two lines above use the methods directly;
    // both routes must open the same kind of address.
    handler->call("PromoC");
    EXPECT_EQ(opener->opened(),
              (std::vector<std::string>{
                  "https://play.google.com/store/apps/details?id=com.example.a&referrer=utm_source=Timberline",
                  "https://play.google.com/store/apps/details?id=com.example.b&referrer=utm_source=Timberline",
                  "https://play.google.com/store/apps/details?id=com.example.c&referrer=utm_source=Timberline",
              }));
}

TEST_F(Promotion, TheInstalledAppTestTakesTheThreeBridgeSteps) {
    bridge->setInstalled({"com.example.b"});
    EXPECT_TRUE(handler->CheckAppInstallation("com.example.b"));
    // Read before the second lookup, which would add to the count. No frame has been stepped, so
    // no draw has added to it either.
    EXPECT_EQ(bridge->calls, 3);
    EXPECT_FALSE(handler->CheckAppInstallation("com.example.z"));
}

}  // namespace
}  // namespace tq
