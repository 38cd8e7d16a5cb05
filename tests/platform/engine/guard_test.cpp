/*
 * Breaks the engine's rules for layers and parents on purpose and checks that the scene stays as
 * it was. Guarded builds a chain of three objects and can tell whether it still stands; each
 * Misuse row adds one forbidden call and the text its refusal logs. The parameterized test runs a
 * row first as a death test and, where NDEBUG is set, once more in place, while a last test makes
 * allowed calls and expects an empty log.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "probe.h"

// Misuse that asserts in debug builds is refused in release builds too: the
// object keeps what it had and the log says so once, however often it comes.

namespace tq::test {
namespace {

struct Guarded : EngineFixture {
    GameObject& top = engine.createObject("Top");
    // Members are initialized in the order declared, so each parent must stand above its child.
    GameObject& middle = engine.createObject("Middle", &top.transform());
    GameObject& bottom = engine.createObject("Bottom", &middle.transform());
    // With 5, clamping -1 to 0 or 32 to 31 would show up as a change.
    Guarded() { middle.setLayer(5); }

    bool unchanged() const {
        return middle.layer() == 5 && top.transform().parent() == nullptr &&
               middle.transform().parent() == &top.transform() &&
               bottom.transform().parent() == &middle.transform() &&
               top.transform().children().size() == 1;
    }
};

struct Misuse {
    const char* name;
    std::function<void(Guarded&)> call;
    // May be just part of the line, as for INT_MIN.
    const char* logged;  // the refusal's line
};

class Refused : public Guarded, public ::testing::WithParamInterface<Misuse> {};

TEST_P(Refused, LeavesTheObjectAsItWasAndLogsOnce) {
    const Misuse& m = GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEBUG_DEATH(m.call(*this), "");
    EXPECT_TRUE(unchanged());
#ifdef NDEBUG
    // With NDEBUG, EXPECT_DEBUG_DEATH has run the call in this process already, so this is the
    // second one and the count must still be 1.
    m.call(*this);
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(logged->count(m.logged), 1u) << "once, however often";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Misuses, Refused,
    ::testing::Values(
        Misuse{"LayerBelowZero", [](Guarded& g) { g.middle.setLayer(-1); },
               "layer -1 for \"Middle\" is outside 0..31"},
        Misuse{"Layer32", [](Guarded& g) { g.middle.setLayer(32); },
               "layer 32 for \"Middle\" is outside 0..31"},
        Misuse{"LayerIntMin", [](Guarded& g) { g.middle.setLayer(INT_MIN); }, "is outside 0..31"},
        Misuse{"ParentOfItself",
               [](Guarded& g) { g.middle.transform().setParent(&g.middle.transform()); },
               "\"Middle\" is \"Middle\" or below it, so it cannot be its parent"},
        Misuse{"ParentUnderItsChild",
               [](Guarded& g) { g.middle.transform().setParent(&g.bottom.transform()); },
               "\"Bottom\" is \"Middle\" or below it"},
        Misuse{"ParentUnderItsGrandchild",
               [](Guarded& g) { g.top.transform().setParent(&g.bottom.transform(), false); },
               "\"Bottom\" is \"Top\" or below it"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Guarded, LayersAtTheEdgesAndAMoveDownASideBranchAreTaken) {
    GameObject& side = engine.createObject("Side", &top.transform());
    middle.setLayer(0);
    EXPECT_EQ(middle.layer(), 0);
    middle.setLayer(31);
    EXPECT_EQ(middle.layer(), 31);
    side.transform().setParent(&bottom.transform());
    EXPECT_EQ(side.transform().parent(), &bottom.transform());
    EXPECT_TRUE(logged->lines().empty());
}

}  // namespace
}  // namespace tq::test
