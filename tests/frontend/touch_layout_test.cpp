// The touch layout: defaults that fit every phone, the player's places kept
// as fractions of the screen, stored layouts that no longer fit brought back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frontend/touch_layout.h"

namespace tq::test {
namespace {

// The name ends up inside the test's name, where GoogleTest takes only letters, digits and
// underscores, so a new row must keep to those.
struct Screen {
    const char* name;
    TouchScreen screen;
};

// 2400x1080 at 6.6" less a 120-pixel notch, 1600x720 at 6.5", 1280x720 at 5"
// (also less a 120-pixel notch) and a desktop window at 160 DPI.
const Screen kScreens[] = {
    {"phone2400notch", {{2280.f, 1080.f}, 400.f}},
    {"phone1600", {{1600.f, 720.f}, 270.f}},
    {"phone1280", {{1280.f, 720.f}, 294.f}},
    {"phone1280notch", {{1160.f, 720.f}, 294.f}},
    {"desktop1280", {{1280.f, 720.f}, 160.f}},
};

// Half a pixel of slack on each axis lets neighbours touch or round into each other. If a ends at
// x = 100 and b starts at 99.6, the test is 99.6 < 99.5, which fails, so they do not overlap; a
// start at 99 would count if the y ranges met too.
bool overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.min.x < b.max().x - 0.5f && b.min.x < a.max().x - 0.5f &&
           a.min.y < b.max().y - 0.5f && b.min.y < a.max().y - 0.5f;
}

// The parameter pairs a screen with the left-handed flag; five screens by two hands make ten
// cases.
class DefaultLayout : public ::testing::TestWithParam<std::tuple<Screen, bool>> {};

TEST_P(DefaultLayout, FitsTheScreenFingerSizedWithoutOverlap) {
    const auto& [s, leftHanded] = GetParam();
    // With no stored places, what comes back is the default layout for this screen and hand.
    const TouchLayoutMap places = resolveLayout({}, s.screen, leftHanded);
    // The minimum is physical, so it is turned into pixels for each screen's density; the
    // hundredth of a pixel absorbs float rounding.
    const float finger = kMinControlMm * s.screen.pixelsPerMm() - 0.01f;
    for (const TouchControlDef& a : touchControlDefs()) {
        const ui::Rect ra = placeRect(places.at(a.name), s.screen);
        EXPECT_GE(ra.min.x, -0.01f) << a.name;
        EXPECT_GE(ra.min.y, -0.01f) << a.name;
        EXPECT_LE(ra.max().x, s.screen.size.x + 0.01f) << a.name;
        EXPECT_LE(ra.max().y, s.screen.size.y + 0.01f) << a.name;
        EXPECT_GE(ra.size.x, finger) << a.name;
        // The right thumb's controls stay on its side of the stick (the left
        // one's when mirrored).
        if (std::string(a.name) != "MoveStick") {
            const ui::Rect stick = placeRect(places.at("MoveStick"), s.screen);
            if (leftHanded)
                EXPECT_LT(ra.max().x, stick.min.x) << a.name;
            else
                EXPECT_GT(ra.min.x, stick.max().x) << a.name;
        }
        for (const TouchControlDef& b : touchControlDefs()) {
            // Comparing addresses takes each pair once and skips a control against itself. It
            // relies on touchControlDefs() handing back the same contiguous storage on both calls.
            // Controls that are not shown together may share a place, so such pairs are left out.
            if (&a >= &b || !shownTogether(a, b)) continue;
            EXPECT_FALSE(overlap(ra, placeRect(places.at(b.name), s.screen)))
                << a.name << " overlaps " << b.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frontend, DefaultLayout, ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<Screen, bool>>& p) {
        // Builds names such as phone1600_left; GoogleTest needs them unique within the suite.
        return std::string(std::get<0>(p.param).name) +
               (std::get<1>(p.param) ? "_left" : "_right");
    });

// Mirroring changes only x, as a fraction of the width: a centre at 0.9 goes to 0.1 and keeps its
// y.
TEST(TouchLayout, MirroredPlacesAreTheRightHandedOnesReflected) {
    const TouchScreen s = kScreens[1].screen;
    const TouchLayoutMap right = resolveLayout({}, s, false), left = resolveLayout({}, s, true);
    for (const auto& [name, p] : right) {
        EXPECT_NEAR(left.at(name).centre.x, 1.f - p.centre.x, 1e-5f) << name;
        EXPECT_NEAR(left.at(name).centre.y, p.centre.y, 1e-5f) << name;
    }
}

TEST(TouchLayout, ADraggedControlIsStoredReadBackAndResetToItsDefault) {
    const TouchScreen s = kScreens[1].screen;
    TouchLayoutMap stored;
    // Centre as fractions of the screen, then the size in millimetres. On this 1600x720 screen the
    // centre lies at pixel 480, 180.
    stored["Fire"] = {{0.3f, 0.25f}, 14.f};
    const std::string text = encodeLayout(stored);
    const TouchLayoutMap read = decodeLayout(text);
    ASSERT_EQ(read.count("Fire"), 1u);
    EXPECT_NEAR(read.at("Fire").centre.x, 0.3f, 1e-4f);
    EXPECT_NEAR(read.at("Fire").centre.y, 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(read.at("Fire").sizeMm, 14.f);
    std::vector<std::string> fixed;
    TouchLayoutMap placed = resolveLayout(read, s, false, &fixed);
    // The list collects the names of controls that had to be corrected, so an empty one shows the
    // dragged place was accepted as it was.
    EXPECT_TRUE(fixed.empty());
    EXPECT_NEAR(placed.at("Fire").centre.x, 0.3f, 1e-4f);
    // The same layout on a bigger screen keeps the place's share of it.
    placed = resolveLayout(read, kScreens[0].screen, false, &fixed);
    // A quarter of the height is 180 pixels on the 720-pixel screen and 270 on this 1080-pixel
    // one.
    EXPECT_NEAR(placed.at("Fire").centre.y, 0.25f, 1e-4f);
    // Reset is the empty layout: every control at its default.
    const TouchLayoutMap reset = resolveLayout(decodeLayout(""), s, false);
    // Relies on Fire being the first entry of touchControlDefs(); reordering that table breaks
    // this line.
    EXPECT_EQ(reset.at("Fire"), defaultPlace(touchControlDefs()[0], s, false));
}

// The stored text is a run of "name=x,y,size;" entries with x and y as fractions and the size in
// millimetres. The control is the one name expected in the list of corrections.
struct BadCase {
    const char* name;
    const char* stored;
    const char* control;
    bool backToDefault;  // else clamped where it was put
};

class BadLayout : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLayout, IsBroughtBackInsideAndNamed) {
    const BadCase& c = GetParam();
    const TouchScreen s = kScreens[2].screen;
    std::vector<std::string> fixed;
    const TouchLayoutMap placed = resolveLayout(decodeLayout(c.stored), s, false, &fixed);
    // The whole list is compared, so correcting a second control, or naming an entry that could
    // not be used, fails as well. It is an ASSERT because the lookups below need that control.
    ASSERT_EQ(fixed, std::vector<std::string>{c.control});
    const TouchPlace& p = placed.at(c.control);
    const ui::Rect r = placeRect(p, s);
    EXPECT_GE(r.min.x, -0.01f);
    EXPECT_GE(r.min.y, -0.01f);
    EXPECT_LE(r.max().x, s.size.x + 0.01f);
    EXPECT_LE(r.max().y, s.size.y + 0.01f);
    EXPECT_GE(p.sizeMm, kMinControlMm);
    EXPECT_LE(p.sizeMm, kMaxControlMm);
    // The clamped rows are held only to the screen's edges and the size limits above, not to an
    // exact place.
    if (c.backToDefault) {
        EXPECT_EQ(p, defaultPlace(*findTouchControl(c.control), s, false));
    }
}

// The first four rows each break one limit: 1.7 of a 1280-pixel width is pixel 2176, far past the
// edge. In the last, Aim is centred on screen at pixel 1152, 576 with a size other rows use too,
// so it is the clash that sends it to its default. The Bogus and "Jump=x" entries after it must
// not be reported.
INSTANTIATE_TEST_SUITE_P(
    Frontend, BadLayout,
    ::testing::Values(BadCase{"offTheRight", "Use=1.7000,0.1500,10;", "Use", false},
                      BadCase{"aboveTheTop", "Jump=0.7000,-0.4000,10;", "Jump", false},
                      BadCase{"tooSmall", "Reload=0.9000,0.4000,2;", "Reload", false},
                      BadCase{"tooLarge", "Crouch=0.6000,0.6000,90;", "Crouch", false},
                      BadCase{"onTopOfFire", "Aim=0.9000,0.8000,10;Bogus=1,2,3;Jump=x", "Aim",
                              true}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq::test
