// Every shot gives its own cue: a miss raises a puff where it strikes and no
// marker, a hit shows the marker, a kill shows the kill line and a red
// marker; the tally counts them all. Shots are fired the player's way (the
// fire button) at the deer standing ahead in the unchosen level.
#include <gtest/gtest.h>

#include <string>

#include "content/scenes.h"
#include "content/shot_feedback.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/mission/mission_flow.h"

namespace tq::test {
namespace {

struct CueCase {
    std::string name;
    float pitch;    // degrees the view looks up (+) or down (-)
    int shotsUpTo;  // fire until the cue shows, at most this many shots
    bool hit, kill, puff;
};

class ShotCues : public ::testing::TestWithParam<CueCase> {
  protected:
    void SetUp() override {
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        ASSERT_TRUE(engine.loadSceneNow(content::kHuntingScene));
        engine.step(1.0 / 60.0);
        engine.findObjectOfType<MissionFlow>()->GotIT();
        step(60);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) engine.step(1.0 / 60.0);
    }
    Engine engine{3};
};

TEST_P(ShotCues, EachShotShowsWhatItDid) {
    const CueCase& c = GetParam();
    auto* look = engine.findObjectOfType<LookController>();
    auto* fb = engine.findObjectOfType<content::ShotFeedback>();
    auto* rack = engine.findObjectOfType<WeaponRack>();
    ASSERT_TRUE(look && fb && rack);
    bool sawMarker = false, sawKill = false, sawPuff = false, markerRed = false;
    for (int shot = 0; shot < c.shotsUpTo && !(c.kill ? sawKill : (sawMarker || sawPuff)); ++shot) {
        look->setView(0.f, c.pitch);
        step(2);
        engine.input().press("Mouse Left");
        step(1);
        engine.input().release("Mouse Left");
        for (int i = 0; i < 3; ++i) {
            step(1);
            sawMarker = sawMarker || fb->hitMarker->activeSelf();
            sawKill = sawKill || fb->killText->gameObject().activeSelf();
            sawPuff = sawPuff || fb->puff->activeSelf();
            if (fb->hitMarker->activeSelf())
                markerRed = fb->hitMarker->getComponentsInChildren<ui::Image>()[0]->color.g < 0.5f;
        }
        step(30);
    }
    EXPECT_EQ(sawMarker, c.hit);
    EXPECT_EQ(sawKill, c.kill);
    EXPECT_EQ(sawPuff, c.puff);
    EXPECT_EQ(markerRed, c.kill);
    EXPECT_GE(fb->shots, 1);
    EXPECT_EQ(fb->hits > 0, c.hit);
    EXPECT_EQ(fb->kills, c.kill ? 1 : 0);
    if (c.kill) {
        EXPECT_NE(fb->killText->text.find("KILL"), std::string::npos);
        EXPECT_GT(fb->longestShot, 5.f);
    }
    EXPECT_EQ(fb->shots, rack->currentWeaponState->shotsFired);
}

INSTANTIATE_TEST_SUITE_P(Content, ShotCues,
                         ::testing::Values(CueCase{"MissIntoTheGround", -35.f, 1, false, false, true},
                                           CueCase{"HitTheDeer", 0.f, 1, true, false, false},
                                           CueCase{"KillTheDeer", 0.f, 12, true, true, false}),
                         [](const ::testing::TestParamInfo<CueCase>& p) { return p.param.name; });

TEST(ShotTally, ReadsAsTheCompletionPanelShowsIt) {
    content::ShotFeedback fb;
    fb.shots = 7;
    fb.hits = 4;
    fb.kills = 3;
    fb.longestShot = 41.4f;
    EXPECT_EQ(fb.tallyText(83.6, 1500),
              "Animals 3    Shots 7    Hits 4\nTime 1:23    Longest shot 41 m\nCoins 1500");
}

}  // namespace
}  // namespace tq::test
