// The standing target's grazing sway: it shows wherever some camera is near
// enough (or zoomed in enough) to see it, keeps still elsewhere, and keeps the
// heading the animal was given or later turned to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/hunt_target.h"
#include "platform/engine/engine.h"
#include "platform/kit/damage_receiver.h"
#include "platform/render/camera.h"

namespace tq::test {
namespace {

// Measures a hunt target's pitch over sixty frames to tell whether it sways, with cameras placed
// at chosen distances beforehand. A view describes one camera, and a case pairs a list of views
// with the expected answer; the spread between lowest and highest pitch decides it. Two further
// tests turn the animal in mid-sway and kill it while it is out of sight.
struct View {
    float distance;  // metres from the animal along -z
    float fieldOfView = 60.f;
    bool orthographic = false;
    float farClip = 1000.f;
};

class SwayTest : public ::testing::Test {
  protected:
    Engine engine{5};

    void camera(const View& v) {
        GameObject& o = engine.createObject("Camera");
        o.transform().setPosition(Vec3(0.f, 1.5f, -v.distance));
        auto& c = o.addComponent<render::Camera>();
        c.fieldOfView = v.fieldOfView;
        c.orthographic = v.orthographic;
        c.farClipPlane = v.farClip;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(1.0 / 60.0);
    }
    // Lowest and highest pitch (degrees, signed) over a second.
    std::pair<float, float> pitchRange(const Transform& t) {
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 60; ++i) {
            frames(1);
            float x = t.eulerAngles().x;
            // Angles above 180 are folded to negative ones, so 357 becomes -3. Without this, a
            // small sway across zero would read as a spread of nearly 360 degrees.
            if (x > 180.f) x -= 360.f;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        return {lo, hi};
    }
};

struct SwayCase {
    const char* name;
    // May be empty, in which case the test creates no camera.
    std::vector<View> views;
    bool sways;
};

class SwaySeen : public SwayTest, public ::testing::WithParamInterface<SwayCase> {};

TEST_P(SwaySeen, SwaysOnlyWhereACameraWouldShowIt) {
    for (const View& v : GetParam().views) camera(v);
    NpcAgent& deer = content::makeHuntTarget(engine, Vec3(0.f), 40.f, 60.f);
    frames(2);
    auto [lo, hi] = pitchRange(deer.transform());
    if (GetParam().sways) {
        EXPECT_GT(hi - lo, 0.5f);
    } else {
        // Exact equality, so even the slightest movement fails.
        EXPECT_EQ(hi, lo);
    }
    // The limits hold for still targets too: a pitch that is not changing must also lie within 3
    // degrees, with a little room for rounding.
    EXPECT_GE(lo, -3.001f);
    EXPECT_LE(hi, 3.001f);
    EXPECT_NEAR(deer.transform().eulerAngles().y, 40.f, 1e-3f);
}

// Neighbouring cases change one setting at a time: at 150 metres a 60 degree view shows no sway,
// narrowing it to 8 degrees does, and a far plane at 100 metres stops it again.
INSTANTIATE_TEST_SUITE_P(
    Cameras, SwaySeen,
    ::testing::Values(SwayCase{"noCameraToJudgeBy", {}, true}, SwayCase{"near", {{20.f}}, true},
                      SwayCase{"tooFarForAPlainView", {{150.f}}, false},
                      SwayCase{"farThroughAScope", {{150.f, 8.f}}, true},
                      SwayCase{"beyondTheScopesFarPlane", {{150.f, 8.f, false, 100.f}}, false},
                      SwayCase{"farButOrthographic", {{150.f, 60.f, true}}, true},
                      SwayCase{"oneNearOfTwo", {{300.f}, {10.f}}, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SwayTest, KeepsSwayingAboutTheHeadingItIsTurnedTo) {
    camera({10.f});
    NpcAgent& deer = content::makeHuntTarget(engine, Vec3(0.f), 40.f, 60.f);
    frames(10);
    // Turned after ten frames of swaying, so a sway that held on to the first heading would pull
    // the yaw back to 40.
    deer.transform().setEulerAngles(Vec3(0.f, 200.f, 0.f));
    frames(1);
    auto [lo, hi] = pitchRange(deer.transform());
    EXPECT_GT(hi - lo, 0.5f);
    EXPECT_NEAR(deer.transform().eulerAngles().y, 200.f, 1e-3f);
}

TEST_F(SwayTest, AnUnseenTargetStillLiesDownWhenItDies) {
    // The same distance and default view as the case that keeps still, so the fall cannot depend
    // on the sway being shown.
    camera({150.f});
    NpcAgent& deer = content::makeHuntTarget(engine, Vec3(0.f), 40.f, 60.f);
    frames(2);
    deer.gameObject().getComponent<DamageReceiver>()->Die();
    frames(60);
    EXPECT_NEAR(deer.transform().eulerAngles().z, 90.f, 1e-2f);
}

}  // namespace
}  // namespace tq::test
