/*
 * Feeds an Input by hand and checks in which frame readers see the result. Button events and
 * motion deltas are read after beginFrame, which takes up what came in since the last one, while
 * setAxis shows in axis at once. Each test has its own Input, so no state carries over.
 */
#include <gtest/gtest.h>

#include "platform/engine/input.h"

namespace tq {
namespace {

TEST(InputButtons, TapBetweenFramesShowsDownThenUp) {
    Input in;
    in.tap("Fire");
    in.beginFrame();
    EXPECT_TRUE(in.buttonDown("Fire"));
    EXPECT_TRUE(in.button("Fire"));
    EXPECT_FALSE(in.buttonUp("Fire"));
    // The release half of the tap waits for this frame, so a quick tap is still seen as held once.
    in.beginFrame();
    EXPECT_FALSE(in.buttonDown("Fire"));
    EXPECT_FALSE(in.button("Fire"));
    EXPECT_TRUE(in.buttonUp("Fire"));
    in.beginFrame();
    EXPECT_FALSE(in.buttonUp("Fire"));
}

TEST(InputButtons, HeldAcrossFramesIsDownOnlyOnce) {
    Input in;
    in.press("Jump");
    in.beginFrame();
    in.press("Jump");  // a repeat while held changes nothing
    in.beginFrame();
    EXPECT_TRUE(in.button("Jump"));
    EXPECT_FALSE(in.buttonDown("Jump"));
    EXPECT_FALSE(in.button("Unknown"));
}

TEST(InputAxes, SourcesAddUpAndClamp) {
    Input in;
    in.setAxis("Horizontal", 0.8f, "keyboard");
    in.setAxis("Horizontal", 0.6f, "touch");
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1.f);
    in.setAxis("Horizontal", 0.f, "keyboard");
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.6f) << "one source letting go keeps the other";
    in.setAxis("Horizontal", -3.f, "keyboard");
    // The sum is clamped, not each part: -3 + 0.6 gives -2.4 and so -1, where clamping -3 first
    // would give -0.4.
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), -1.f);
}

TEST(InputAxes, MotionDeltasLastOneFrame) {
    Input in;
    in.addAxisDelta("Mouse X", 2.5f);
    in.addAxisDelta("Mouse X", 1.0f);
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0.f) << "motion shows from the next frame";
    in.beginFrame();
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 3.5f) << "motion axes are not clamped";
    in.beginFrame();
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0.f);
}

TEST(InputClear, ReleasesHeldButtons) {
    Input in;
    in.press("W");
    in.setAxis("Vertical", 1.f, "keyboard");
    in.beginFrame();
    in.clear();
    in.beginFrame();
    EXPECT_FALSE(in.button("W"));
    EXPECT_TRUE(in.buttonUp("W"));
    EXPECT_FLOAT_EQ(in.axis("Vertical"), 0.f);
}

}  // namespace
}  // namespace tq
