// What an animal sees and hears (CanSeeTarget), and whom the roster gives it
// (ChooseTarget).
#include <cmath>

#include "ai_fixture.h"

namespace tq::test {
namespace {

// An animal at the origin facing +z whose eye is level with the player's
// (0.45 m), its loops held so each case drives the senses itself.
class Senses : public AITest {
protected:
    void SetUp() override {
        yard();
        // Faction 2 is hostile to the player and listens for shots without having been hurt first,
        // which the hearing cases rely on.
        a = &animal("Boar", Vec3(0.f), [](AI& ai) {
            ai.factionNum = 2;
            ai.eyeHeight = 0.45f;
        });
        settleAndHold(*a);
        // Read after settling, since coming to rest on the mesh can shift the animal slightly from
        // where it was created.
        origin = a->transform().position();
        // dotFor() takes the z component as the dot product with the facing direction, which holds
        // only while the animal faces exactly +z.
        ASSERT_EQ(a->transform().forward(), Vec3(0.f, 0.f, 1.f));
    }
    // Sets the target directly instead of through the roster, so a sight case does not depend on
    // the choice of target. The height 0.25 * 1.8 = 0.45 is the one the roster gives for the
    // player.
    void aimAtPlayer() {
        a->target = &player();
        a->targetEyeHeight = 0.25f * 1.8f;
    }
    // Feet of a player `distance` away on the agent's ground, in direction (x, z).
    Vec3 around(float x, float z, float distance) const {
        // x and z must not both be zero, as a zero vector has no direction to normalise.
        const Vec3 dir = glm::normalize(Vec3(x, 0.f, z));
        return origin + dir * distance;
    }
    Vec3 eye() const { return origin + Vec3(0.f, a->eyeHeight, 0.f); }

    AI* a = nullptr;
    Vec3 origin{0.f};
};

// --- the blind spot behind ------------------------------------------------

// The dot product the sight test computes for a target eye at `t`.
float dotFor(const Vec3& eye, const Vec3& t) { return ((t - eye) / glm::length(eye - t)).z; }

// A player's feet about 10 m away where the sight test's own arithmetic
// gives exactly `dot` against +z (or the nearest it can, failing when `exact`).
Vec3 feetAtDot(const Vec3& eye, float dot, bool exact) {
    // For a dot of -0.45 this gives z = -4.5 and x = sqrt(100 - 20.25), about 8.93, a point 10 m
    // away. The dot must stay within -1 to 1, or the root below is taken of a negative number.
    float z = dot * 10.f;
    const float x = std::sqrt(100.f - z * z);
    Vec3 t(eye.x + x, eye.y, eye.z + z);
    // Rounding can leave the computed dot a few last bits off. z is moved one representable float
    // at a time, down when the dot is too large and up when it is too small, until it matches or
    // 20000 tries are used up.
    for (int i = 0; i < 20000 && dotFor(eye, t) != dot; ++i)
        t.z = std::nextafter(t.z, dotFor(eye, t) > dot ? -100.f : 100.f);
    if (exact) {
        EXPECT_EQ(dotFor(eye, t), dot) << "no position gives the dot product exactly";
    }
    // Turns the eye position back into feet, which is what placePlayer() takes.
    return Vec3(t.x, t.y - 0.45f, t.z);
}

// The last four cases put the player straight behind and switch on one exception each, so a
// failure names the exception that broke.
struct BlindCase {
    const char* name;
    float dot;
    bool sprinting;
    bool heard;
    bool recentlyHurt;
    bool hunting;  // timeout still ahead
    bool behind;   // expected
};

class BlindSpot : public Senses, public ::testing::WithParamInterface<BlindCase> {};

TEST_P(BlindSpot, HidesOnlyAQuietPlayerStrictlyBeyondTheLimit) {
    const BlindCase& c = GetParam();
    aimAtPlayer();
    // Only the case at the limit needs the dot to be exact; for the others the nearest position
    // will do.
    const Vec3 feet = feetAtDot(eye(), c.dot, c.dot == -0.45f);
    placePlayer(feet);
    if (c.dot < -0.45f) {
        // Going from eye to feet and back can round, so this confirms that the player's real eye
        // is still past the limit.
        ASSERT_LT(dotFor(eye(), playerEye(feet)), -0.45f);
    }
    motor().isSprinting = c.sprinting;
    a->heardPlayer = c.heard;
    // A hit one second ago lies well within the six seconds in which a hurt animal has no blind
    // spot.
    if (c.recentlyHurt) a->attackedTime = static_cast<float>(now() - 1.0);
    if (c.hunting) a->timeout = static_cast<float>(now() + 3.0);
    a->CanSeeTarget();
    EXPECT_EQ(a->playerIsBehind, c.behind);
    EXPECT_EQ(a->targetVisible, !c.behind);
    EXPECT_EQ(a->isSightBlocked(), c.behind);
}

// Lies 0.0001 past the limit, far more than float rounding can take back, so the case needs no
// exact position.
const float kBelow = -0.4501f;

INSTANTIATE_TEST_SUITE_P(
    Cases, BlindSpot,
    ::testing::Values(BlindCase{"exactlyAtTheLimitIsSeen", -0.45f, false, false, false, false, false},
                      BlindCase{"justBeyondIsBehind", kBelow, false, false, false, false, true},
                      BlindCase{"straightBehind", -1.f, false, false, false, false, true},
                      BlindCase{"sideways", 0.f, false, false, false, false, false},
                      BlindCase{"sprintingIsNeverBehind", -1.f, true, false, false, false, false},
                      BlindCase{"heardIsNeverBehind", -1.f, false, true, false, false, false},
                      BlindCase{"hurtWithinSixSeconds", -1.f, false, false, true, false, false},
                      BlindCase{"whileTheTimeoutRuns", -1.f, false, false, false, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

// --- hearing the player's weapon -------------------------------------------

struct HearCase {
    // Ages are given relative to now and turned into clock times in the test, as the clock has
    // already moved on while the animal settled.
    const char* name;
    double shotAge;  // seconds since the shot began
    bool silent;
    double dropAge;  // seconds since the player dropped something
    float distance;
    bool heard;
};

class Hearing : public Senses, public ::testing::WithParamInterface<HearCase> {};

TEST_P(Hearing, AShotIsHeardForTwoSecondsUnlessSilentOrRightAfterADrop) {
    const HearCase& c = GetParam();
    // The player stands straight ahead in the open, where the sight test would see him. That is
    // why targetVisible staying false shows that hearing ended the call early.
    placePlayer(around(0.f, 1.f, c.distance));
    weapon().lastShotStartTime = now() - c.shotAge;
    weapon().isSilent = c.silent;
    motor().lastDropTime = now() - c.dropAge;
    a->targetVisible = false;
    a->CanSeeTarget();
    EXPECT_EQ(a->heardPlayer, c.heard);
    if (c.heard) {
        EXPECT_EQ(a->target.get(), &player());
        EXPECT_FLOAT_EQ(a->targetEyeHeight, 0.45f);
        EXPECT_FLOAT_EQ(a->timeout, static_cast<float>(now() + 6.0));
        EXPECT_FALSE(a->targetVisible) << "hearing returns before the sight check";
    }
}

// The pairs bracket the limits: shots aged 1.9 s and 2.1 s around two seconds, drops aged 2.4 s
// and 2.6 s around two and a half.
INSTANTIATE_TEST_SUITE_P(Cases, Hearing,
                         ::testing::Values(HearCase{"freshShot", 1.9, false, 10.0, 10.f, true},
                                           HearCase{"shotTooOld", 2.1, false, 10.0, 10.f, false},
                                           HearCase{"silentWeapon", 0.5, true, 10.0, 10.f, false},
                                           HearCase{"justAfterADrop", 0.5, false, 2.4, 10.f, false},
                                           HearCase{"aDropLongAgo", 0.5, false, 2.6, 10.f, true},
                                           HearCase{"outOfEarshot", 0.5, false, 10.0, 31.f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Senses, AHeardPlayerIsNotHeardAgainAndAFriendlyAnimalIgnoresShots) {
    placePlayer(around(0.f, 1.f, 10.f));
    weapon().lastShotStartTime = now();
    a->factionNum = 1;
    a->CanSeeTarget();
    EXPECT_FALSE(a->heardPlayer) << "a friendly animal listens only once hurt";
    // Shot, distance and faction stay the same between the two calls, so this flag alone makes the
    // friendly animal listen.
    a->playerAttacked = true;
    a->CanSeeTarget();
    EXPECT_TRUE(a->heardPlayer);
}

// --- sight -----------------------------------------------------------------

TEST_F(Senses, NothingChangesInTheSettlingSecondAfterTheSpawn) {
    AI& late = animal("Late", Vec3(5.f, 0.f, 0.f), [](AI& ai) { ai.factionNum = 2; });
    while (late.spawnedAt() == 0.0) frames(1);
    // Held as soon as the spawn finishes, so its own loops cannot run the sight test before the
    // calls below.
    late.stopAllSequences();
    placePlayer(late.transform().position() + Vec3(0.f, 0.f, 8.f));
    late.target = &player();
    late.targetEyeHeight = 0.45f;
    // The two calls come 0.9 s and 1.1 s after the spawn, on either side of the settling second.
    run(0.9);
    late.CanSeeTarget();
    EXPECT_FALSE(late.targetVisible);
    EXPECT_EQ(late.lastTargetDistance(), 0.f) << "not even measured";
    run(0.2);
    late.CanSeeTarget();
    EXPECT_TRUE(late.targetVisible);
}

TEST_F(Senses, ATargetBeyondTheCurrentRangeIsNotVisibleAndBlocked) {
    aimAtPlayer();
    // The current range is set directly, and the player then stands at 10.5 m and 9.5 m, half a
    // metre to each side of it.
    a->attackRangeAmt = 10.f;
    placePlayer(around(0.f, 1.f, 10.5f));
    a->CanSeeTarget();
    EXPECT_FALSE(a->targetVisible);
    EXPECT_TRUE(a->isSightBlocked());
    placePlayer(around(0.f, 1.f, 9.5f));
    a->CanSeeTarget();
    EXPECT_TRUE(a->targetVisible);
    EXPECT_FALSE(a->isSightBlocked());
    EXPECT_EQ(AITestAccess::attackHit(*a).collider.get(), rig.body) << "the hit on the player is kept";
}

// The physics world reports the player's moving body before static rocks:
// the hit on the target must not hide what stands between.
TEST_F(Senses, AWallBlocksButATriggerVolumeDoesNot) {
    aimAtPlayer();
    placePlayer(around(0.f, 1.f, 12.f));
    // A slab one metre thick lies across the line of sight, half way to the player at 12 m. As a
    // solid collider it would block the view.
    BoxCollider& water = solid("Water", origin + Vec3(0.f, 0.5f, 6.f), Vec3(6.f, 2.f, 1.f),
                               kit::kTerrainLayer);
    water.setTrigger(true);
    // Needed because no frame runs before the sight test: the physics world has to take over the
    // new collider first.
    PhysicsWorld::of(engine).syncTransforms();
    a->CanSeeTarget();
    EXPECT_TRUE(a->targetVisible) << "triggers never block a line of sight";

    solid("Rock", origin + Vec3(0.f, 0.5f, 4.f), Vec3(2.f, 2.f, 1.f));
    PhysicsWorld::of(engine).syncTransforms();
    a->CanSeeTarget();
    EXPECT_FALSE(a->targetVisible);
    EXPECT_TRUE(a->isSightBlocked());
}

TEST_F(Senses, ARayThatHitsNothingIsAClearView) {
    aimAtPlayer();
    placePlayer(around(0.f, 1.f, 8.f));
    solid("Rock", origin + Vec3(0.f, 0.5f, 4.f), Vec3(2.f, 2.f, 1.f));
    PhysicsWorld::of(engine).syncTransforms();
    // The rock does stand in the way, but with an empty mask the ray finds neither it nor the
    // player. No hit at all must therefore count as a clear view.
    a->searchMask = kNoLayers;
    a->CanSeeTarget();
    EXPECT_TRUE(a->targetVisible);
}

TEST_F(Senses, AGoneOrDisabledTargetIsDropped) {
    AI& other = animal("Stag", Vec3(0.f, 0.f, 6.f));
    frames(2);
    a->target = &other.gameObject();
    // The flags are set along with the target, so the checks show that dropping it clears all of
    // them and not just the reference.
    a->TargetAIComponent = &other;
    a->targetEyeHeight = other.eyeHeight;
    a->heardTarget = true;
    a->targetVisible = true;
    // The game object remains in the scene; a disabled AI component is enough for the target to be
    // dropped.
    other.setEnabled(false);
    a->CanSeeTarget();
    EXPECT_FALSE(a->target);
    EXPECT_FALSE(a->TargetAIComponent);
    EXPECT_FALSE(a->heardTarget);
    EXPECT_FALSE(a->targetVisible);

    // Destroyed outright while targeted.
    other.setEnabled(true);
    // Set again because the first drop cleared both references. After the destruction they read as
    // empty, and both the sight test and the search have to cope with that.
    a->target = &other.gameObject();
    a->TargetAIComponent = &other;
    a->targetVisible = true;
    engine.destroy(&other.gameObject());
    frames(1);
    a->CanSeeTarget();
    a->SearchTarget(Vec3(0.f));
    EXPECT_FALSE(a->targetVisible);
}

TEST_F(Senses, AnAnimalSeenBehindCoverIsHeardWhenItJustStruckNearby) {
    AI& other = animal("Stag", Vec3(0.f, 0.f, 8.f), [](AI& ai) { ai.factionNum = 1; });
    frames(2);
    solid("Rock", origin + Vec3(0.f, 0.5f, 4.f), Vec3(2.f, 2.f, 1.f));
    PhysicsWorld::of(engine).syncTransforms();
    a->target = &other.gameObject();
    a->TargetAIComponent = &other;
    a->targetEyeHeight = other.eyeHeight;
    // attackTime lies ahead of the clock while a strike still counts as recent. Once it has
    // passed, as in the second half, the animal behind the rock is no longer heard.
    other.attackTime = static_cast<float>(now() + 1.5);
    a->CanSeeTarget();
    EXPECT_FALSE(a->targetVisible);
    EXPECT_TRUE(a->heardTarget);
    EXPECT_FLOAT_EQ(a->timeout, static_cast<float>(now() + 6.0));

    // Reset by hand, or the value from the first half would still be there for the last check.
    a->heardTarget = false;
    other.attackTime = static_cast<float>(now() - 0.1);
    a->CanSeeTarget();
    EXPECT_FALSE(a->heardTarget) << "its strike is over";
}

struct LeanCase {
    const char* name;
    float distance;
    float lean;
    bool toPivot;  // expected: the target becomes the lean pivot
};

class Leaning : public Senses, public ::testing::WithParamInterface<LeanCase> {};

TEST_P(Leaning, AnAlarmedAnimalWatchesTheHeadOfALeaningPlayer) {
    const LeanCase& c = GetParam();
    aimAtPlayer();
    // A hit one second ago makes the animal alarmed, the state in which it looks for the player's
    // head.
    a->attackedTime = static_cast<float>(now() - 1.0);
    placePlayer(around(0.f, 1.f, c.distance));
    motor().leanAmount = c.lean;
    a->CanSeeTarget();
    EXPECT_EQ(a->target.get() == motor().leanPivot.get(), c.toPivot);
    if (c.toPivot) {
        // The pivot is itself the point to look at, so no height is added on top of it.
        EXPECT_EQ(a->targetEyeHeight, 0.f);
    }
}

// Both limits are strict: exactly 2 m away and a lean of exactly 0.1 leave the target on the body.
// The lean counts by size, so -0.5 works like 0.5.
INSTANTIATE_TEST_SUITE_P(Cases, Leaning,
                         ::testing::Values(LeanCase{"leaningOut", 6.f, 0.5f, true},
                                           LeanCase{"leaningLeft", 6.f, -0.5f, true},
                                           LeanCase{"exactlyTwoAway", 2.f, 0.5f, false},
                                           LeanCase{"exactlyATenth", 6.f, 0.1f, false},
                                           LeanCase{"upright", 6.f, 0.f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Senses, AHeadTargetGoesBackToTheBodyOnceTheLeanEnds) {
    a->target = motor().leanPivot;
    a->targetEyeHeight = 0.f;
    placePlayer(around(0.f, 1.f, 6.f));
    // A lean of 0.05 is below the tenth that makes the animal look at the head, so the target
    // returns to the body with its usual eye height.
    motor().leanAmount = 0.05f;
    a->CanSeeTarget();
    EXPECT_EQ(a->target.get(), &player());
    EXPECT_FLOAT_EQ(a->targetEyeHeight, 0.45f);
}

// --- the roster's choice ---------------------------------------------------

class Choice : public AITest {
protected:
    void SetUp() override {
        yard();
        placePlayer(Vec3(0.f, 0.f, -30.f));  // out of every radius unless a case moves it
    }
    AI& at(const std::string& name, const Vec3& p, int faction) {
        AI& ai = animal(name, p, [faction](AI& x) { x.factionNum = faction; });
        // Kept as a Ref because a case may destroy an animal while this list lives on; choose()
        // then skips the empty entry.
        all.emplace_back(&ai);
        return ai;
    }
    // Enters the animals in the roster and holds them where they stand, so
    // only the choice under test picks targets.
    void choose(AI& caller, float radius = 20.f) {
        // Animals enter the roster only once they have started, so without this frame the newest
        // ones would not be candidates.
        frames(1);
        for (const Ref<AI>& r : all)
            if (AI* x = r) x->stopAllSequences();
        chooseNow(caller, radius);
    }
    // Without a frame: the player's stance flags stay as the case set them.
    void chooseNow(AI& caller, float radius) {
        roster->ChooseTarget(caller.gameObject(), caller, caller.transform().position(), radius,
                             caller.factionNum);
    }
    std::vector<Ref<AI>> all;
};

struct FactionCase {
    int caller;
    int candidate;
    bool taken;
};

class Factions : public Choice, public ::testing::WithParamInterface<FactionCase> {};

TEST_P(Factions, EachFactionTakesOnlyItsEnemies) {
    AI& caller = at("Caller", Vec3(0.f), GetParam().caller);
    AI& other = at("Other", Vec3(5.f, 0.f, 0.f), GetParam().candidate);
    choose(caller);
    EXPECT_EQ(caller.TargetAIComponent.get() == &other, GetParam().taken);
    if (GetParam().taken) {
        EXPECT_EQ(caller.target.get(), &other.gameObject());
        EXPECT_EQ(caller.targetEyeHeight, other.eyeHeight);
        // The aim point is the candidate's eye, its position raised by its own eye height.
        EXPECT_EQ(caller.lastVisibleTargetPosition,
                  other.transform().position() + Vec3(0.f, other.eyeHeight, 0.f));
    } else {
        EXPECT_FALSE(caller.target) << "nothing chosen leaves the target as it was";
    }
}

// The relation is not symmetric for unusual numbers: faction 3 takes a candidate of faction 9,
// while callers of faction 9 or 0 take no one.
INSTANTIATE_TEST_SUITE_P(
    Table, Factions,
    ::testing::Values(FactionCase{1, 1, false}, FactionCase{1, 2, true}, FactionCase{1, 3, true},
                      FactionCase{2, 1, true}, FactionCase{2, 2, false}, FactionCase{2, 3, true},
                      FactionCase{3, 1, true}, FactionCase{3, 2, true}, FactionCase{3, 3, false},
                      FactionCase{3, 9, true}, FactionCase{9, 1, false}, FactionCase{0, 2, false}),
    [](const auto& p) {
        return "caller" + std::to_string(p.param.caller) + "candidate" + std::to_string(p.param.candidate);
    });

TEST_F(Choice, TheNearestWinsAndTiesGoToTheEarlierInTheList) {
    AI& caller = at("Caller", Vec3(0.f), 2);
    AI& first = at("First", Vec3(6.f, 0.f, 0.f), 1);
    // At exactly the same 6 m as the first, so the distance cannot decide between them and the
    // order of entry does.
    at("Second", Vec3(-6.f, 0.f, 0.f), 1);
    at("Far", Vec3(0.f, 0.f, 9.f), 3);
    choose(caller);
    EXPECT_EQ(caller.TargetAIComponent.get(), &first);
    // Joins at 4 m after a target is already set, which shows that a new choice replaces the old
    // target with a nearer one.
    AI& nearer = at("Nearer", Vec3(0.f, 0.f, 4.f), 3);
    choose(caller);
    EXPECT_EQ(caller.TargetAIComponent.get(), &nearer);
    EXPECT_FLOAT_EQ(roster->nearestDistance, 4.f);
}

TEST_F(Choice, ARadiusIsStrictAndAGoneEntryIsSkipped) {
    AI& caller = at("Caller", Vec3(0.f), 2);
    AI& edge = at("Edge", Vec3(8.f, 0.f, 0.f), 1);
    choose(caller, 8.f);
    EXPECT_FALSE(caller.TargetAIComponent) << "exactly at the radius is out";
    choose(caller, 8.5f);
    EXPECT_EQ(caller.TargetAIComponent.get(), &edge);
    // A choice that finds nothing leaves the target as it was, so the old one is cleared here;
    // otherwise the final check could not tell a skipped entry from an earlier result.
    caller.TargetAIComponent = nullptr;
    caller.target = nullptr;
    engine.destroy(&edge.gameObject());
    choose(caller, 8.5f);
    EXPECT_FALSE(caller.TargetAIComponent);
}

// For a range of 10 m, crouching gives 4 m and lying prone 3 m. Once the player has been heard,
// the full 10 m apply whatever the stance.
struct NoticeCase {
    const char* name;
    bool crouched;
    bool prone;
    bool heard;
    float radius;  // expected notice radius for a 10 m range
};

class Notice : public Choice, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(Notice, APlayerKeepingLowIsNoticedNearerUnlessHeard) {
    const NoticeCase& c = GetParam();
    AI& caller = at("Caller", Vec3(0.f), 2);
    caller.heardPlayer = c.heard;
    const Vec3 here = caller.transform().position();
    // Five centimetres inside the expected radius here and five outside it further down, so a
    // slightly wrong factor fails one of the two.
    placePlayer(here + Vec3(0.f, 0.f, c.radius - 0.05f));
    frames(1);
    // Set after the frame, since a frame would overwrite the stance flags; from here on the test
    // uses chooseNow(), which runs none.
    motor().isCrouched = c.crouched;
    motor().isProne = c.prone;
    chooseNow(caller, 10.f);
    EXPECT_FLOAT_EQ(roster->playerNoticeRadius, c.radius);
    EXPECT_EQ(caller.target.get(), &player()) << "just inside";
    EXPECT_FALSE(caller.TargetAIComponent);
    EXPECT_FLOAT_EQ(caller.targetEyeHeight, 0.45f);
    // Cleared because an unsuccessful choice would leave the player as the target from the first
    // half.
    caller.target = nullptr;
    placePlayer(here + Vec3(0.f, 0.f, c.radius + 0.05f));
    chooseNow(caller, 10.f);
    EXPECT_FALSE(caller.target) << "just outside";
}

INSTANTIATE_TEST_SUITE_P(Cases, Notice,
                         ::testing::Values(NoticeCase{"standing", false, false, false, 10.f},
                                           NoticeCase{"crouched", true, false, false, 4.f},
                                           NoticeCase{"prone", false, true, false, 3.f},
                                           NoticeCase{"crouchedButHeard", true, false, true, 10.f},
                                           NoticeCase{"proneButHeard", false, true, true, 10.f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Choice, APlayerNearerThanAnyEnemyIsChosenButNeverForAFriendUnlessItHunts) {
    AI& wolf = at("Wolf", Vec3(0.f), 2);
    at("Deer", Vec3(6.f, 0.f, 0.f), 1);
    placePlayer(wolf.transform().position() + Vec3(0.f, 0.f, 5.f));
    choose(wolf);
    EXPECT_EQ(wolf.target.get(), &player());
    // The player moves from 5 m to 7 m while the deer stays at 6 m. The wolf still has the player
    // as its target, so the check also shows that it lets go of him.
    placePlayer(wolf.transform().position() + Vec3(0.f, 0.f, 7.f));
    choose(wolf);
    EXPECT_NE(wolf.target.get(), &player()) << "the deer is nearer";

    AI& dog = at("Dog", Vec3(0.f, 0.f, 3.f), 1);
    // One metre away is nearer than any enemy, so only the dog's faction can keep it from taking
    // the player.
    placePlayer(dog.transform().position() + Vec3(0.f, 0.f, 1.f));
    choose(dog);
    EXPECT_NE(dog.target.get(), &player());
    dog.huntPlayer = true;
    // Fifty metres lie far beyond the radius of 20 that choose() passes, so a hunter takes the
    // player regardless of distance as well as faction.
    placePlayer(dog.transform().position() + Vec3(0.f, 0.f, 50.f));
    choose(dog);
    EXPECT_EQ(dog.target.get(), &player()) << "a hunter always has the player";
}

}  // namespace
}  // namespace tq::test
