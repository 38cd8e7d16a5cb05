// The attack, on the yard's real navigation mesh and physics: strikes only
// inside the strike range and facing, wind-up and pause, giving up six
// seconds after losing sight, turns that end on an axis, voice, and a
// target destroyed in the middle of an attack.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "platform/kit/player_vitals.h"

namespace tq::test {
namespace {

class Attack : public AITest {
  protected:
    // A hostile animal at the origin facing +z (yaw degrees), the player
    // `ahead` metres straight in front of it, so that a turn never moves it.
    AI& facingPlayer(float ahead, float yaw = 0.f, const Setup& more = {}) {
        yard();
        AI& a = animal("Wolf", Vec3(0.f), [&](AI& x) {
            x.factionNum = 2;
            x.shootRange = 2.f;
            x.shotDuration = 0.5f;
            x.runSpeed = 6.f;
            x.walkSpeed = 2.f;
            if (more) more(x);
        });
        a.transform().setEulerAngles(Vec3(0.f, yaw, 0.f));
        placePlayer(Vec3(0.f, 0.f, -30.f));  // out of reach while it settles
        run(1.3);
        const Vec3 here = a.transform().position();
        placePlayer(Vec3(here.x, 0.f, here.z + ahead));
        return a;
    }
    // A wolf with a deer 3 m beyond it and the player out of its reach, run
    // until `attacking` says the wolf is at the deer.
    struct WolfAndDeer {
        AI& wolf;
        AI& deer;
    };
    WolfAndDeer wolfOnDeer(const std::function<bool(AI& wolf, AI& deer)>& attacking) {
        yard();
        placePlayer(Vec3(0.f, 0.f, -30.f));  // beyond the wolf's reach: it goes for the deer
        AI& wolf = animal("Wolf", Vec3(0.f, 0.f, 10.f), [](AI& x) {
            x.factionNum = 2;
            x.shootRange = 2.5f;
            x.shotDuration = 0.3f;
        });
        AI& deer = animal("Deer", Vec3(0.f, 0.f, 13.f), [](AI& x) { x.shootRange = 0.5f; });
        for (int i = 0; i < 64 * 8 && !attacking(wolf, deer); ++i) frames(1);
        return {wolf, deer};
    }
    NpcWeapon& weapon(AI& a) { return *a.NpcWeaponComponent; }
    float playerDistance(AI& a) {
        return glm::length(a.transform().position() - player().transform().position());
    }
};

// --- when it strikes -----------------------------------------------------------

struct StrikeCase {
    const char* name;
    float rangeOverDistance;  // shootRange minus the distance to the player
    float yaw;                // the animal's facing; the player is straight along +z
    bool strikes;
};

class Strikes : public Attack, public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(Strikes, OnlyBelowTheStrikeRangeAndWithinTheStrikeAngle) {
    const StrikeCase& c = GetParam();
    AI& a = facingPlayer(1.5f, c.yaw);
    // The range measured exactly as the attack loop measures it.
    a.shootRange = playerDistance(a) + c.rangeOverDistance;
    const float before = arms.vitals->hitPoints;
    run(3.0);
    EXPECT_NE(a.target.get(), nullptr) << "it took the player as its target";
    EXPECT_EQ(weapon(a).strikes > 0, c.strikes);
    EXPECT_EQ(arms.vitals->hitPoints < before, c.strikes);
    // The turn ends at once with the player straight along an axis: the
    // facing never changes, whatever it was.
    EXPECT_NEAR(math::wrapAngle180(a.transform().eulerAngles().y), c.yaw, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Strikes,
                         ::testing::Values(StrikeCase{"inside", 0.5f, 0.f, true},
                                           StrikeCase{"exactlyAtTheRange", 0.f, 0.f, false},
                                           StrikeCase{"justWithinTheAngle", 0.5f, 2.5f, true},
                                           StrikeCase{"outsideTheAngle", 0.5f, 10.f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Attack, WindsUpThenStrikesThenPausesBeforeTheNextAttack) {
    AI& a = facingPlayer(1.f);
    a.shootRange = playerDistance(a) + 1.f;
    // Frame by frame: when the attack began, struck and ended.
    double began = -1, struck = -1, ended = -1;
    for (int i = 0; i < 64 * 5 && ended < 0; ++i) {
        frames(1);
        if (began < 0 && param(a, "Attacking")) began = now();
        if (began >= 0 && struck < 0 && weapon(a).strikes > 0) struck = now();
        if (struck >= 0 && !param(a, "Attacking")) ended = now();
    }
    ASSERT_GE(ended, 0.0) << "no whole attack within five seconds";
    const double frame = kDt + 1e-9;
    EXPECT_NEAR(struck - began, a.delayShootTime, frame) << "the wind-up";
    // The pause: the wind-up again plus shotDuration to shotDuration + 0.75.
    const double pause = ended - struck;
    EXPECT_GE(pause, a.delayShootTime + a.shotDuration - frame);
    EXPECT_LE(pause, a.delayShootTime + a.shotDuration + 0.75 + frame);
    EXPECT_NEAR(a.attackTime, struck + 2.0, frame) << "settling two seconds after the strike";
    EXPECT_FALSE(param(a, "Idle")) << "no idle while an attack is settling";
}

TEST_F(Attack, GivesUpSixSecondsAfterLastSeeingTheTarget) {
    // A pen the player can step into: baked into the mesh, so the animal
    // cannot walk in after it, and tall enough to hide it.
    const Vec3 pen(12.f, 0.f, 12.f);
    solid("PenN", pen + Vec3(0.f, 1.5f, 1.6f), Vec3(3.6f, 3.f, 0.4f));
    solid("PenS", pen + Vec3(0.f, 1.5f, -1.6f), Vec3(3.6f, 3.f, 0.4f));
    solid("PenE", pen + Vec3(1.6f, 1.5f, 0.f), Vec3(0.4f, 3.f, 3.6f));
    solid("PenW", pen + Vec3(-1.6f, 1.5f, 0.f), Vec3(0.4f, 3.f, 3.6f));
    AI& a = facingPlayer(8.f);
    double lastSeen = -1;
    for (int i = 0; i < 64 * 3 && lastSeen < 0; ++i) {
        frames(1);
        if (a.targetVisible) lastSeen = now();
    }
    ASSERT_GE(lastSeen, 0.0) << "it never saw the player";
    // The sight ray takes its hits in the query's order, and a hit on the
    // target first would see through the pen; taking the player's body off
    // the layers the animal looks at leaves only the walls in the way.
    player().setLayer(kit::kWorldLayer + 5);
    placePlayer(pen);
    double dropped = -1;
    for (int i = 0; i < 64 * 10 && dropped < 0; ++i) {
        frames(1);
        if (a.targetVisible) lastSeen = now();
        if (!a.target) dropped = now();
    }
    ASSERT_GE(dropped, 0.0) << "it never gave up";
    EXPECT_GE(dropped - lastSeen, 6.0 - kDt);
    EXPECT_LE(dropped - lastSeen, 6.0 + 0.3 + 2 * kDt) << "within a pass of the timeout";
    EXPECT_FALSE(a.heardPlayer);
    EXPECT_EQ(a.currentSpeedAmt() == 0.f || a.currentSpeedAmt() == a.walkSpeed, true)
        << "it stops, or walks back to its stand";
}

// --- the turn --------------------------------------------------------------------

struct TurnCase {
    const char* name;
    Vec3 toward;  // relative to the animal
    bool turns;
};

class Turns : public Attack, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(Turns, EndAtOnceWhenThePointLiesStraightAlongAnAxis) {
    const TurnCase& c = GetParam();
    yard();
    AI& a = animal("Deer", Vec3(0.f));
    a.transform().setEulerAngles(Vec3(0.f, 20.f, 0.f));
    settleAndHold(a);
    a.transform().setEulerAngles(Vec3(0.f, 20.f, 0.f));
    const Vec3 here = a.transform().position();
    a.startSequence(a.RotateTowards(here + c.toward, 10.f, 2.f, false));
    if (!c.turns) {
        EXPECT_FALSE(a.isTurning()) << "ended before its first frame";
    }
    run(2.5);
    EXPECT_FALSE(a.isTurning());
    const float yaw = math::wrapAngle180(a.transform().eulerAngles().y);
    const float facing = math::wrapAngle180(glm::degrees(std::atan2(c.toward.x, c.toward.z)));
    EXPECT_NEAR(yaw, c.turns ? facing : 20.f, c.turns ? 0.5f : 0.01f);
    EXPECT_NEAR(a.transform().eulerAngles().x, 0.f, 0.01f) << "yaw only";
}

INSTANTIATE_TEST_SUITE_P(Cases, Turns,
                         ::testing::Values(TurnCase{"north", Vec3(0.f, 0.f, 5.f), false},
                                           TurnCase{"south", Vec3(0.f, 0.f, -5.f), false},
                                           TurnCase{"east", Vec3(5.f, 0.f, 0.f), false},
                                           TurnCase{"west", Vec3(-5.f, 2.f, 0.f), false},
                                           TurnCase{"northWest", Vec3(-3.f, 0.f, 4.f), true},
                                           TurnCase{"southEast", Vec3(3.f, 1.f, -4.f), true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Attack, AnOrderCancelsARunningTurn) {
    yard();
    AI& a = animal("Deer", Vec3(0.f));
    settleAndHold(a);
    a.startSequence(a.RotateTowards(a.transform().position() + Vec3(-3.f, 0.f, -4.f), 0.5f, 5.f, false));
    frames(2);
    ASSERT_TRUE(a.isTurning());
    a.GoToPosition(Vec3(4.f, 0.f, 4.f), false);
    frames(2);
    EXPECT_FALSE(a.isTurning());
    EXPECT_FALSE(a.cancelRotate) << "the end of a turn clears the cancel again";
}

// --- voice ---------------------------------------------------------------------

TEST_F(Attack, TheAlertCriesOncePerEngagementAndTauntsFollowIt) {
    audio::ClipPtr alert = clip("alert"), taunt = clip("taunt");
    AI& a = facingPlayer(6.f, 0.f, [&](AI& x) {
        x.alertSnds = {alert};
        x.tauntSnds = {taunt};
        x.tauntChance = 1.f;
        x.tauntDelay = 2.f;
        x.alertVol = 0.9f;
        x.tauntVol = 0.3f;
    });
    std::vector<audio::ClipPtr> heard;
    for (int i = 0; i < 64 * 4; ++i) {
        frames(1);
        const audio::ClipPtr& c = a.vocalFx->clip;
        if (c && (heard.empty() || heard.back() != c)) heard.push_back(c);
    }
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], alert) << "the alert comes first";
    EXPECT_EQ(heard[1], taunt);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), alert), 1);
    EXPECT_FLOAT_EQ(a.vocalFx->volume, 0.3f) << "the taunt's volume stays on the voice";
    EXPECT_GE(a.vocalFx->pitch, 0.94f);
    EXPECT_LE(a.vocalFx->pitch, 1.f);
}

// --- a target that goes away ----------------------------------------------------

TEST_F(Attack, ATargetDestroyedMidAttackEndsTheLoopWithOneLine) {
    // Until the wolf is in the middle of an attack on the deer.
    auto striking = [](AI& w, AI& d) {
        return w.target.get() == &d.gameObject() && !w.isAttackFinished();
    };
    const WolfAndDeer pair = wolfOnDeer(striking);
    AI& wolf = pair.wolf;
    AI& deer = pair.deer;
    ASSERT_TRUE(striking(wolf, deer)) << "the wolf never attacked the deer";
    engine.destroy(&deer.gameObject());
    run(3.0);
    EXPECT_EQ(wolf.target.get(), nullptr);
    EXPECT_EQ(wolf.TargetAIComponent.get(), nullptr);
    EXPECT_TRUE(wolf.isAttackFinished());
    EXPECT_EQ(logLines->count("destroyed during the attack"), 1u);
    run(2.0);
    EXPECT_EQ(logLines->count("destroyed during the attack"), 1u);
}

TEST_F(Attack, AFallenTargetIsLetGoAndTheNextOneTaken) {
    auto struck = [this](AI& w, AI& d) {
        return w.target.get() == &d.gameObject() && weapon(w).strikes > 0;
    };
    const WolfAndDeer pair = wolfOnDeer(struck);
    AI& wolf = pair.wolf;
    AI& deer = pair.deer;
    ASSERT_TRUE(struck(wolf, deer)) << "the wolf never struck the deer";
    deer.DamageReceiverComponent->ApplyDamage(500.f, Vec3(0.f, 0.f, 1.f), Vec3(0.f, 0.5f, 13.f),
                                              nullptr);
    ASSERT_TRUE(deer.DamageReceiverComponent->dead);
    // Past the pause of the strike under way, the attack loop's next pass.
    run(2.0);
    EXPECT_FALSE(deer.isActiveAndEnabled()) << "a fallen animal's agent goes off";
    EXPECT_EQ(wolf.TargetAIComponent.get(), nullptr);
    EXPECT_TRUE(wolf.isAttackFinished());
    // No more strikes at the body...
    const int strikes = weapon(wolf).strikes;
    run(3.0);
    EXPECT_EQ(weapon(wolf).strikes, strikes) << "it went on striking the body";
    // ...and the player coming near is noticed and bitten.
    const float hp = arms.vitals->hitPoints;
    placePlayer(wolf.transform().position() + Vec3(0.f, 0.f, -8.f));
    bool bitten = false;
    for (int i = 0; i < 64 * 8 && !bitten; ++i) {
        frames(1);
        bitten = arms.vitals->hitPoints < hp;
    }
    EXPECT_EQ(wolf.target.get(), &player());
    EXPECT_TRUE(bitten);
}

}  // namespace
}  // namespace tq::test
