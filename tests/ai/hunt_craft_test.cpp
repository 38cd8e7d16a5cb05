// The hunt's craft on a real yard: wind and scent, sight, stance and cover, a
// flush by a shot and the alarm through a herd, the call, and where a shot
// lands. Animals carry a deer's (or a wolf's) hunt profile beside the agent.
#include <cmath>
#include <optional>

#include "ai/hunt_senses.h"
#include "ai/lure.h"
#include "ai/posed_zones.h"
#include "ai/shot_placement.h"
#include "ai/wind.h"
#include "ai_fixture.h"
#include "camera/binoculars.h"
#include "platform/anim/skeleton.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/waypoint_route.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace tq::test {
namespace {

// Shared fixture of the hunt cases. A test calls ground() first, then adds animals with beast()
// and the player with placePlayer(), and steps time with run() or frames(). Assertions read the
// profile that beast() returned and the counters on the senses.
class Craft : public AITest {
  protected:
    // The yard with the hunt's wind and senses; the wind steady (no swing,
    // no gusts) so each case reads one direction and strength.
    void ground(float windDegrees, float strength) {
        // The yard has to exist before anything else is made, and each test calls ground() once,
        // ahead of its animals and its use of wind, senses or lure.
        yard();
        GameObject& o = engine.createObject("HuntCraft");
        wind = &o.addComponent<Wind>();
        wind->settings = {windDegrees, strength, 0.f, 240.f, 0.f};
        senses = &o.addComponent<HuntSenses>();
        senses->quietStart = 0.f;
        lure = &o.addComponent<Lure>();
    }
    // A grazing animal of `species` at `at`, facing `yaw` degrees, standing
    // watch unless it is given a route.
    HuntProfile& beast(const std::string& name, const Vec3& at, float yaw = 0.f,
                       const char* species = "deer", WaypointRoute* route = nullptr) {
        // The lambda sets up the agent from inside animal(), so route or watch, faction, species
        // and collider are all in place by the time animal() returns. The dereference at the end
        // relies on that, since the profile is added in the lambda.
        AI& a = animal(name, at, [&](AI& ai) {
            ai.transform().setEulerAngles({0.f, yaw, 0.f});
            // Every species other than "deer" gets faction 2, so the "moose" of the fallback case
            // lands on the wolf's side too.
            ai.factionNum = std::string(species) == "deer" ? 1 : 2;
            if (route)
                ai.waypointRoute = route;
            else
                ai.standWatch = true;
            HuntProfile& p = ai.gameObject().addComponent<HuntProfile>();
            p.species = species;
            // The deer's body: the head and the heart lie inside the collider.
            auto* box = ai.gameObject().getComponent<BoxCollider>();
            // With the centre below, the box spans y from 0 to 1.9 and z from -0.83 to 1.07. A
            // head aim at (0, 1.68, 0.86) therefore lies inside it; a smaller box would let real
            // shots at the head or heart pass by without a hit.
            box->setSize(Vec3(0.6f, 1.9f, 1.9f));
            box->setCenter(Vec3(0.f, 0.95f, 0.12f));
        });
        return *a.gameObject().getComponent<HuntProfile>();
    }
    // Builds a route whose waypoints are child objects, listed in the order of the given points.
    // The returned reference belongs to the engine's object, so it is good for as long as the
    // scene is.
    WaypointRoute& route(const std::vector<Vec3>& points) {
        GameObject& o = engine.createObject("Route");
        WaypointRoute& r = o.addComponent<WaypointRoute>();
        for (const Vec3& p : points) {
            GameObject& w = engine.createObject("Waypoint", &o.transform());
            w.transform().setPosition(p);
            r.wayPoints.emplace_back(&w);
        }
        return r;
    }
    // Ignores height, so a difference in ground level between two animals does not count as
    // distance run or walked.
    static float flatDistance(const Vec3& a, const Vec3& b) {
        return glm::length(Vec3(a.x - b.x, 0.f, a.z - b.z));
    }

    // These three stay null until ground() has run. The components belong to objects in the
    // engine, and the fixture only points at them.
    Wind* wind = nullptr;
    HuntSenses* senses = nullptr;
    Lure* lure = nullptr;
};

// --- wind and scent ---------------------------------------------------------

struct ScentCase {
    const char* name;
    float windDegrees;  // the way the air moves
    Vec3 offset;        // the deer from the player
    float yaw;          // the deer's facing (away from the player: no sight)
    bool flees;
};

// Craft supplies the yard and the parameter interface supplies the case, so one test body serves
// the whole table of wind directions and offsets.
class Scent : public Craft, public ::testing::WithParamInterface<ScentCase> {};

// Every deer in the table has yaw 0 and stands at greater z than the player, so it looks away and
// only scent can set it off. The range is 70 x 0.85 = 59.5 m, which is why 58 m flees and 64 m
// does not. The deer at (35, 30) is only 46 m away but about 49 degrees off the wind's line,
// outside the cone.
TEST_P(Scent, PreyDownwindSmellsThePlayerWithinItsRangeAndUpwindDoesNot) {
    const ScentCase& c = GetParam();
    ground(c.windDegrees, 1.f);
    const Vec3 me(0.f, 0.f, -30.f);
    HuntProfile& deer = beast("Deer", me + c.offset, c.yaw);
    placePlayer(me);
    run(0.5);
    EXPECT_EQ(deer.awareness == Awareness::Fleeing, c.flees);
    // With one deer in the yard, a flight is counted once even though the scent keeps reaching it
    // for the rest of the half second.
    EXPECT_EQ(senses->flights(), c.flees ? 1 : 0);
    if (c.flees) {
        // The target must be over 10 m farther from the player than the deer is now, so a point to
        // the side or behind the player would fail.
        EXPECT_GT(flatDistance(deer.fleeTarget, me), flatDistance(deer.position(), me) + 10.f)
            << "it runs away from the scent";
    }
}

// Still and standing, the deer's scent range in a full wind is 70 x 0.85 m.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scent,
    ::testing::Values(ScentCase{"DownwindNear", 0.f, {0.f, 0.f, 45.f}, 0.f, true},
                      ScentCase{"DownwindJustInside", 0.f, {0.f, 0.f, 58.f}, 0.f, true},
                      ScentCase{"DownwindBeyond", 0.f, {0.f, 0.f, 64.f}, 0.f, false},
                      ScentCase{"DownwindOffTheCone", 0.f, {35.f, 0.f, 30.f}, 0.f, false},
                      ScentCase{"Upwind", 180.f, {0.f, 0.f, 25.f}, 0.f, false},
                      ScentCase{"Crosswind", 90.f, {0.f, 0.f, 30.f}, 0.f, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Craft, APredatorRunsToWhereItSmeltThePlayer) {
    ground(0.f, 1.f);
    const Vec3 me(0.f, 0.f, -30.f);
    // At 60 m the wolf stands just past the 59.5 m at which a deer would smell the same player, so
    // the case also needs the wolf's own profile to reach farther. Yaw 0 keeps sight out of it.
    HuntProfile& wolf = beast("Wolf", me + Vec3(0.f, 0.f, 60.f), 0.f, "wolf");
    placePlayer(me);
    run(0.25);
    EXPECT_EQ(wolf.awareness, Awareness::Hunting);
    // An exact comparison: the order must carry the player's very position, with no offset or
    // scatter.
    EXPECT_EQ(wolf.npc->standPosition(), me) << "ordered to the scent's source";
    EXPECT_TRUE(wolf.npc->orderedMove);
    // Flights count animals that flee, so a predator that starts hunting must leave the counter
    // alone.
    EXPECT_EQ(senses->flights(), 0);
}

TEST_F(Craft, WindTurnsSlowlyAboutItsLevelsDirection) {
    ground(90.f, 0.5f);
    wind->settings.swingDegrees = 20.f;
    // One frame passes with the new swing before the first reading is taken, so the first step is
    // measured from a direction that already follows these settings.
    frames(1);
    // The extremes start at the far ends, so the first reading replaces both. Plain min and max
    // are enough because 90 plus or minus 20 degrees never crosses the wrap at 0 and 360.
    float lo = 360.f, hi = 0.f, biggestStep = 0.f, last = wind->directionDegrees();
    for (int i = 0; i < 240; ++i) {
        run(1.0);
        const float d = wind->directionDegrees();
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        // Readings are one second apart, so the largest difference between neighbours is directly
        // a rate in degrees per second.
        biggestStep = std::max(biggestStep, std::abs(d - last));
        last = d;
    }
    EXPECT_GE(lo, 70.f);
    EXPECT_LE(hi, 110.f);
    EXPECT_GT(hi - lo, 10.f) << "it does change";
    EXPECT_LT(biggestStep, 1.f) << "degrees a second at most";
}

// --- sight and stance -------------------------------------------------------

struct StanceCase {
    const char* name;
    bool crouch;
    float distance;
    bool flees;
};

// Joins the hunt's yard to the table of stances and distances.
class Stance : public Craft, public ::testing::WithParamInterface<StanceCase> {};

TEST_P(Stance, CrouchedAndStillIsNoticedNearerThanStanding) {
    const StanceCase& c = GetParam();
    ground(0.f, 0.f);  // no wind: sight alone
    const Vec3 me(0.f, 0.f, -20.f);
    placePlayer(me);
    // The stance is taken before the deer exists. In the case at 12 m a deer already present would
    // see him standing, inside the 15.3 m of a standing man, and could bolt before he was down.
    if (c.crouch) {
        engine.input().tap("C");
        run(0.5);
        ASSERT_TRUE(motor().isCrouched);
    }
    // Facing the player.
    HuntProfile& deer = beast("Deer", me + Vec3(0.f, 0.f, c.distance), 180.f);
    // Half a second is enough for a clear sighting to cause flight but too short for a partial one
    // to build up to it, so the standing case at 17 m must not have fled yet.
    run(0.5);
    EXPECT_EQ(deer.awareness == Awareness::Fleeing, c.flees);
    // The factors multiply: crouched 0.4 times still 0.85 is 0.34, and 18 m x 0.34 gives the 6.1 m
    // that separates the crouched cases at 5 m and 12 m.
    EXPECT_NEAR(senses->stanceFactor(*deer.npc), c.crouch ? 0.4f * 0.85f : 0.85f, 1e-5f);
}

// Notice range 18 m: standing still 15.3 m, crouched and still 6.1 m.
INSTANTIATE_TEST_SUITE_P(Cases, Stance,
                         ::testing::Values(StanceCase{"StandingAt12", false, 12.f, true},
                                           StanceCase{"CrouchedAt12", true, 12.f, false},
                                           StanceCase{"CrouchedAt5", true, 5.f, true},
                                           StanceCase{"StandingAt17", false, 17.f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- cover -----------------------------------------------------------------

// The foliage's own test: which lines a bush (0.8 m round, 1.05 m tall)
// stops, over cells of 4 m so the lines cross several.
struct CoverLineCase {
    const char* name;
    Vec3 from, to;
    int bushes;
};

// Needs no animals or player, so it stands on the bare test class and makes its own small engine.
class CoverLines : public ::testing::TestWithParam<CoverLineCase> {};

// A line is a segment with height: it must cross the bush's circle below its top, and between its
// two ends. Cells are only a way to find candidates, so a bush reached from several of them still
// counts once.
TEST_P(CoverLines, ALineCountsTheBushesItPassesThroughOnce) {
    const CoverLineCase& c = GetParam();
    Engine engine(1);
    engine.registerScene("Yard", 3, [](Engine&) {});
    ASSERT_TRUE(engine.loadSceneNow(3));
    BushCover& cover = engine.createObject("Cover").addComponent<BushCover>();
    // The bushes at z 0 and z 3.9 share x 10, so one line along z can meet both, while a line
    // along z = 0 passes 3.9 m from the second and misses its 0.8 m radius.
    for (const Vec3& at : {Vec3(0.f), Vec3(10.f, 0.f, 0.f), Vec3(10.f, 0.f, 3.9f), Vec3(-7.f, 0.f, 12.f)})
        cover.addBush(at, 0.8f, 1.05f);
    ASSERT_EQ(cover.bushes(), 4u);
    EXPECT_EQ(cover.bushesBetween(c.from, c.to), c.bushes);
    // Swapping the ends walks the cells in the opposite order, which must not change the count.
    EXPECT_EQ(cover.bushesBetween(c.to, c.from), c.bushes) << "either way";
}

// The diagonal case is the close one: its line passes about 0.62 m from the bush at (-7, 12) and
// 0.5 m from the one at the origin, both under 0.8 m, hence 2. The line at z = 1 clears the
// origin's bush by 0.2 m, hence 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoverLines,
    ::testing::Values(
        CoverLineCase{"ThroughOne", {-5.f, 0.6f, 0.f}, {5.f, 0.6f, 0.f}, 1},
        CoverLineCase{"OverItsTop", {-5.f, 1.2f, 0.f}, {5.f, 1.2f, 0.f}, 0},
        CoverLineCase{"BesideIt", {-5.f, 0.6f, 1.f}, {5.f, 0.6f, 1.f}, 0},
        CoverLineCase{"StopsShortOfIt", {-5.f, 0.6f, 0.f}, {-1.f, 0.6f, 0.f}, 0},
        CoverLineCase{"EndsInsideIt", {-5.f, 0.6f, 0.f}, {0.2f, 0.6f, 0.f}, 1},
        CoverLineCase{"TwoInARowAcrossCells", {-9.f, 0.5f, 0.f}, {14.f, 0.5f, 0.f}, 2},
        CoverLineCase{"ASlantThroughTwo", {10.f, 0.5f, -8.f}, {10.f, 0.5f, 9.f}, 2},
        CoverLineCase{"DiagonalAcrossTheGrid", {-9.5f, 0.7f, 14.5f}, {2.f, 0.4f, -2.f}, 2},
        CoverLineCase{"OutsideTheGrid", {-40.f, 0.5f, -40.f}, {-30.f, 0.5f, 60.f}, 0},
        CoverLineCase{"InFromFarOutside", {-60.f, 0.5f, 0.f}, {5.f, 0.5f, 0.f}, 1}),
    [](const auto& p) { return std::string(p.param.name); });

struct CoverCase {
    const char* name;
    const char* stance;  // "stand", "crouch", "prone"
    float distance;      // the deer ahead of him, facing him
    Vec3 bush;           // from his feet (toward the deer is +z); y < 0: no bush
    float cover;         // the factor the bush gives
    bool flees;
};

// Adds a stance and at most one bush to the hunt's yard. A test calls ground(), then setUp(), then
// deerAt(), so the player is already low and covered when the deer first looks.
class Cover : public Craft, public ::testing::WithParamInterface<CoverCase> {
  protected:
    // The player at `me` in `stance`, a bush at `bush` (none when y < 0).
    void setUp(const Vec3& me, const char* stance, const Vec3& bush) {
        // This helper is not the framework's SetUp hook. The tests call it themselves, and
        // ground() must come first because the last check reads the senses.
        placePlayer(me);
        const std::string s = stance;
        if (s != "stand") {
            // Any stance other than "stand" or "crouch" goes down the prone branch. The half
            // second gives the body time to get down before the check.
            engine.input().tap(s == "crouch" ? "C" : "Z");
            run(0.5);
            ASSERT_TRUE(s == "crouch" ? motor().isCrouched : motor().isProne);
        }
        if (bush.y >= 0.f) {
            bushes = &engine.createObject("Bushes").addComponent<BushCover>();
            bushes->addBush(me + bush, 0.8f, 1.05f);
            // The bush cover reaches the senses while a frame runs, not on creation, so without
            // this frame the pointer checked next would not be set.
            frames(1);
            ASSERT_EQ(senses->cover.get(), bushes) << "the cover hands itself to the senses";
        }
    }
    // A deer with a deer's eye height.
    HuntProfile& deerAt(const Vec3& at, float yaw) {
        HuntProfile& deer = beast("Deer", at, yaw);
        // The eye height sets the slope of the line that the bushes are tested against: from a low
        // hunter it climbs to 1.45 m, so a bush close to him covers more of it than an equal one
        // near the deer.
        deer.npc->eyeHeight = 1.45f;
        return deer;
    }
    // Stays null when the case has no bush, so only tests that pass a bush position may add more
    // through it.
    BushCover* bushes = nullptr;
};

TEST_P(Cover, ABushHidesALowHunterNotAStandingOne) {
    const CoverCase& c = GetParam();
    ground(0.f, 0.f);  // no wind: sight alone
    const Vec3 me(0.f, 0.f, -20.f);
    setUp(me, c.stance, c.bush);
    HuntProfile& deer = deerAt(me + Vec3(0.f, 0.f, c.distance), 180.f);
    run(0.5);
    // The cover factor is checked apart from the reaction, so a wrong distance and a wrong bush
    // test fail on different lines. For the crouched case at 5 m, 18 x 0.34 x 0.5 = 3.1 m, and the
    // deer stays.
    EXPECT_NEAR(senses->coverFactorFrom(deer.npc->eyePoint()), c.cover, 1e-5f);
    EXPECT_EQ(deer.awareness == Awareness::Fleeing, c.flees);
}

// Notice range 18 m: standing still 15.3 m, crouched and still 6.1 m, and
// behind a bush half that, 3.1 m; prone and still 4.6 m, behind one 2.3 m.
constexpr Vec3 kNoBush(0.f, -1.f, 0.f);
// With a radius of 0.8 m this bush spans z from -0.2 to 1.4 ahead of his feet, so he is within its
// edge and even a deer 2.5 m away looks through it.
constexpr Vec3 kAhead(0.f, 0.f, 0.6f);
INSTANTIATE_TEST_SUITE_P(
    Cases, Cover,
    ::testing::Values(CoverCase{"CrouchedInTheOpenAt5", "crouch", 5.f, kNoBush, 1.f, true},
                      CoverCase{"CrouchedBehindABushAt5", "crouch", 5.f, kAhead, 0.5f, false},
                      CoverCase{"CrouchedBehindABushAt2_5", "crouch", 2.5f, kAhead, 0.5f, true},
                      CoverCase{"CrouchedBushOffTheLineAt5", "crouch", 5.f, {2.5f, 0.f, 2.f}, 1.f, true},
                      CoverCase{"ProneBehindABushAt4", "prone", 4.f, kAhead, 0.5f, false},
                      CoverCase{"ProneInTheOpenAt4", "prone", 4.f, kNoBush, 1.f, true},
                      CoverCase{"StandingBehindABushAt12", "stand", 12.f, kAhead, 1.f, true},
                      CoverCase{"StandingBehindABushAt17", "stand", 17.f, kAhead, 1.f, false},
                      CoverCase{"StandingInTheOpenAt12", "stand", 12.f, kNoBush, 1.f, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Cover, TwoBushesHideMoreButNotBelowTheFloor) {
    ground(0.f, 0.f);
    const Vec3 me(0.f, 0.f, -20.f);
    setUp(me, "crouch", kAhead);
    // Taller ones further on: the line climbs toward the deer's eye.
    bushes->addBush(me + Vec3(0.f, 0.f, 2.2f), 0.8f, 1.4f);
    HuntProfile& deer = deerAt(me + Vec3(0.f, 0.f, 5.f), 180.f);
    run(0.25);
    // Each bush on the line halves what is seen, so two give 0.5 x 0.5 = 0.25.
    EXPECT_NEAR(senses->coverFactorFrom(deer.npc->eyePoint()), 0.25f, 1e-5f);
    // A third would make it 0.125, but the result stops at the floor. No frame runs in between, so
    // a bush added to a known cover must count in the very next query.
    bushes->addBush(me + Vec3(0.f, 0.f, 3.6f), 0.8f, 1.4f);
    EXPECT_NEAR(senses->coverFactorFrom(deer.npc->eyePoint()), senses->coverFloor, 1e-5f);
}

TEST_F(Cover, ScentGoesThroughABush) {
    ground(0.f, 1.f);  // the air moves toward +z, to the deer
    const Vec3 me(0.f, 0.f, -30.f);
    setUp(me, "crouch", kAhead);
    // Downwind, looking away: crouched and still its scent range is 70 x 0.34 m.
    HuntProfile& deer = deerAt(me + Vec3(0.f, 0.f, 20.f), 0.f);
    // Checked before time runs, to prove that the bush really would hide him if scent took cover
    // into account.
    EXPECT_NEAR(senses->coverFactorFrom(deer.npc->eyePoint()), 0.5f, 1e-5f) << "the bush is on the line";
    run(0.5);
    // The deer is at 20 m, inside the 23.8 m of the scent range. Were the bush's 0.5 applied to
    // scent as well, the range would shrink to 11.9 m and the deer would stay.
    EXPECT_EQ(deer.awareness, Awareness::Fleeing);
    EXPECT_EQ(senses->flights(), 1);
}

TEST_F(Craft, AHalfSeenPlayerMakesItCuriousThenAlarmedThenItBolts) {
    ground(0.f, 0.f);
    const Vec3 me(0.f, 0.f, -20.f);
    placePlayer(me);
    // 18 m is the full notice range and lies beyond the 15.3 m at which a still, standing man is
    // clearly seen, so the deer gets suspicion without certainty.
    HuntProfile& deer = beast("Deer", me + Vec3(0.f, 0.f, 18.f), 180.f);
    run(0.5);
    EXPECT_EQ(deer.awareness, Awareness::Curious);
    Awareness seen = deer.awareness;
    // Allows up to 30 seconds and stops early on flight. The state is polled every half second, so
    // the alarmed stage has to last long enough to be caught by one poll.
    for (int i = 0; i < 60 && deer.awareness != Awareness::Fleeing; ++i) {
        run(0.5);
        if (deer.awareness == Awareness::Alarmed) seen = Awareness::Alarmed;
    }
    EXPECT_EQ(seen, Awareness::Alarmed) << "alarmed on the way";
    EXPECT_EQ(deer.awareness, Awareness::Fleeing);
}

TEST_F(Craft, NothingNoticedLeavesItCalm) {
    ground(0.f, 1.f);
    placePlayer(Vec3(0.f, 0.f, -20.f));
    HuntProfile& deer = beast("Deer", Vec3(0.f, 0.f, -38.f), 180.f);  // upwind, looking away
    run(2.0);
    EXPECT_EQ(deer.awareness, Awareness::Calm);
    // Exactly zero, not merely small: with neither sight nor scent, nothing may build up over the
    // two seconds.
    EXPECT_EQ(deer.alertness, 0.f);
}

// --- a shot flushes the herd ------------------------------------------------

TEST_F(Craft, AShotHeardFlushesTheHerdEachAwayFromTheShot) {
    // Strength 0 rules out scent, so the shot is the only thing that can move the herd.
    ground(180.f, 0.f);
    const Vec3 me(0.f, 0.f, -30.f);
    placePlayer(me);
    // A herd ahead and to either side, well beyond sight, looking away.
    const Vec3 spots[] = {
        {-10.f, 0.f, 10.f}, {0.f, 0.f, 12.f}, {12.f, 0.f, 8.f}, {25.f, 0.f, -20.f}};
    std::vector<HuntProfile*> herd;
    // The yaw is the bearing from the player to the animal, so each one faces directly away from
    // him. For the spot at (12, 8) that is atan2(12, 38), about 17.5 degrees.
    for (int i = 0; i < 4; ++i)
        herd.push_back(&beast("Deer" + std::to_string(i), spots[i],
                              glm::degrees(std::atan2(spots[i].x - me.x, spots[i].z - me.z))));
    run(1.0);
    // All four must be calm beforehand, or a flight after the shot would prove nothing about
    // hearing.
    for (HuntProfile* d : herd) ASSERT_EQ(d->awareness, Awareness::Calm);
    const Vec3 shotFrom = me;
    // The aim is steeply upward so that the bullet strikes no animal, and the noise alone has to
    // cause the flight.
    rig.camera->transform().lookAt(me + Vec3(0.f, 60.f, 10.f));  // into the air
    ASSERT_TRUE(weapon().Fire());
    run(0.1);
    // The count goes up by one per shot, not once for each of the four animals that heard it.
    EXPECT_EQ(senses->shotsHeard(), 1);
    for (HuntProfile* d : herd) {
        EXPECT_EQ(d->awareness, Awareness::Fleeing) << d->gameObject().name();
        EXPECT_GT(flatDistance(d->fleeTarget, shotFrom),
                  flatDistance(d->position(), shotFrom) + 10.f)
            << d->gameObject().name() << " runs away from the shot";
    }
    // And they do run.
    std::vector<float> before;
    // The distances are taken after the flight has begun, so the three seconds that follow measure
    // running and not the turn of state.
    for (HuntProfile* d : herd) before.push_back(flatDistance(d->position(), shotFrom));
    run(3.0);
    for (std::size_t i = 0; i < herd.size(); ++i)
        EXPECT_GT(flatDistance(herd[i]->position(), shotFrom), before[i] + 5.f)
            << herd[i]->gameObject().name();
}

// The first deer is frightened directly, without a shot, so any other flight must come from the
// alarm. Near is 20 m from First and joins in. Chain is 32 m from First and 49 m from Near, and
// Far is over 38 m from both, so neither is reached.
TEST_F(Craft, AnAlarmSpreadsThroughTheHerdWithinItsRadius) {
    ground(0.f, 0.f);
    placePlayer(Vec3(0.f, 0.f, -35.f));
    HuntProfile& first = beast("First", Vec3(0.f, 0.f, 0.f));
    HuntProfile& near = beast("Near", Vec3(20.f, 0.f, 0.f));  // within 30 m of the first
    HuntProfile& chain =
        beast("Chain", Vec3(-25.f, 0.f, 20.f));              // 32 m from the first, 25 from... none
    HuntProfile& far = beast("Far", Vec3(35.f, 0.f, 35.f));  // 35 m from Near
    run(0.5);
    ASSERT_TRUE(senses->flee(first, Vec3(0.f, 0.f, -35.f)));
    run(0.1);
    EXPECT_EQ(near.awareness, Awareness::Fleeing);
    EXPECT_NE(chain.awareness, Awareness::Fleeing);
    EXPECT_NE(far.awareness, Awareness::Fleeing);
    // First and Near: an animal that flees because of another's alarm counts as a flight of its
    // own.
    EXPECT_EQ(senses->flights(), 2);
}

TEST_F(Craft, ASilentWeaponIsNotHeard) {
    ground(180.f, 0.f);
    placePlayer(Vec3(0.f, 0.f, -30.f));
    HuntProfile& deer = beast("Deer", Vec3(0.f, 0.f, 10.f));
    run(1.0);
    weapon().isSilent = true;
    ASSERT_TRUE(weapon().Fire());
    run(0.2);
    // The weapon did fire, so a count of zero means the silent shot was never passed on as a
    // sound.
    EXPECT_EQ(senses->shotsHeard(), 0);
    EXPECT_NE(deer.awareness, Awareness::Fleeing);
}

// --- the call ---------------------------------------------------------------

TEST_F(Craft, TheCallDrawsStandingPreyAndPredatorsWithinItsRangeOnly) {
    // No wind and no sight at these distances, so each change of post or state comes from the
    // call.
    ground(180.f, 0.f);
    const Vec3 me(0.f, 0.f, -30.f);
    placePlayer(me);
    HuntProfile& near = beast("Near", Vec3(0.f, 0.f, 30.f));       // 60 m
    HuntProfile& beyond = beast("Beyond", Vec3(30.f, 0.f, 39.f));  // 76 m, range 70
    HuntProfile& wolf = beast("Wolf", Vec3(-30.f, 0.f, 20.f), 0.f, "wolf");
    // Set here so that the table of distances holds whatever the default is: 60 m and the wolf's
    // 58 m are inside, and the other deer's 75 m is outside.
    lure->range = 70.f;
    run(0.5);
    // Read before the call, because blowing it moves the post at once and the old one is needed to
    // measure the walk.
    const Vec3 nearPost = near.npc->standPosition();
    ASSERT_TRUE(lure->Blow());
    EXPECT_EQ(lure->drawn(), 2);
    // Prey is given a post at a set distance from the caller, not on top of him.
    EXPECT_NEAR(flatDistance(near.npc->standPosition(), me), lure->shortOfCaller, 0.5f);
    EXPECT_FALSE(near.npc->orderedMove) << "prey walks to its new post";
    EXPECT_EQ(beyond.npc->standPosition(), beyond.position()) << "beyond the call";
    EXPECT_TRUE(wolf.npc->orderedMove) << "a predator comes running";
    EXPECT_EQ(wolf.awareness, Awareness::Hunting);
    EXPECT_FALSE(lure->Blow()) << "cooling down";
    EXPECT_GT(lure->cooldownLeft(), 0.f);
    run(5.0);
    EXPECT_LT(flatDistance(near.position(), me), flatDistance(nearPost, me) - 2.f)
        << "it walks toward the caller";
    // Five seconds of the cooldown have already passed, so running its whole length again leaves a
    // clear margin.
    run(static_cast<double>(lure->cooldown));
    EXPECT_TRUE(lure->Blow());
}

// An animal on a route is left alone by the call: it is not counted as drawn, its post does not
// change, and it is still walking its round afterwards.
TEST_F(Craft, APatrollingDeerKeepsItsRouteWhenCalled) {
    ground(180.f, 0.f);
    placePlayer(Vec3(0.f, 0.f, -30.f));
    WaypointRoute& r = route({{-10.f, 0.f, 10.f}, {10.f, 0.f, 10.f}, {10.f, 0.f, 25.f}});
    HuntProfile& deer = beast("Walker", Vec3(-10.f, 0.f, 10.f), 0.f, "deer", &r);
    // The patrol needs a moment to get going, and the assertion that follows makes sure the deer
    // is walking before it is called.
    run(1.5);
    ASSERT_TRUE(HuntSenses::isPatrolling(deer));
    const Vec3 post = deer.npc->standPosition();
    ASSERT_TRUE(lure->Blow());
    EXPECT_EQ(lure->drawn(), 0);
    EXPECT_EQ(deer.npc->standPosition(), post);
    EXPECT_FALSE(deer.npc->orderedMove);
    run(4.0);
    EXPECT_TRUE(HuntSenses::isPatrolling(deer));
}

// --- shot placement ---------------------------------------------------------

struct ZoneCase {
    const char* name;
    Vec3 aim;  // in the deer's frame (it faces +z)
    HitZone zone;
    bool killsInOne;
};

class Placement : public Craft, public ::testing::WithParamInterface<ZoneCase> {};

// Builds the hit by hand and passes it to the damage hook, so the zone and its damage are tested
// without aiming, spread or ray casting. installShotPlacement() has to run first, because it
// supplies the hook.
TEST_P(Placement, TheZoneDecidesTheDamageOfTheRifleRound) {
    const ZoneCase& c = GetParam();
    ground(180.f, 0.f);
    installShotPlacement();
    HuntProfile& deer = beast("Deer", Vec3(0.f, 0.f, 0.f), 90.f);  // broadside to a shot along +z
    run(0.5);
    DamageReceiver& hp = *deer.hitPoints;
    // With 60 points and a round of 35, a zone has to multiply the damage by at least 60 / 35,
    // about 1.71, to kill in one. Heart and head must pass that, and body and legs must stay under
    // it.
    hp.hitPoints = hp.initialHitPoints = 60.f;
    // The hunting rifle, from the side.
    WeaponState& gun = weapon();
    gun.kind = WeaponState::Kind::Rifle;
    gun.damage = 70.f * 0.5f;  // lighter than the real round: a body shot does not kill
    gun.weaponName = "Hunting rifle";
    // The aim is given in the deer's own frame and turned into world space here. At yaw 90 the
    // animal's length lies along x, so the shot along +z enters from the side.
    const Vec3 target = deer.transform().transformPoint(c.aim);
    const Vec3 origin = target - Vec3(0.f, 0.f, 140.f);
    kit::ShotHit hit{&gun, &deer.gameObject(), origin, Vec3(0.f, 0.f, 1.f), target, 140.f};
    // The hook may decline by returning nothing. The -1 then shows up in the failure message as
    // damage no real hit would give.
    const float dealt = kit::hooks().shotDamage(hit).value_or(-1.f);
    hp.ApplyDamage(dealt, hit.direction, target, &player());
    EXPECT_EQ(deer.lastZone, c.zone);
    EXPECT_EQ(hp.dead, c.killsInOne) << dealt << " damage";
    // The line is built from the last recorded hit, whether or not the animal died, so its zone,
    // its 140 m and the weapon's name are checked for the leg and body cases as well.
    EXPECT_EQ(killLine(deer),
              std::string(hitZoneName(c.zone)) + " \u00b7 140 m \u00b7 Hunting rifle");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(ZoneCase{"HeartAndLungs", {0.f, 0.98f, 0.36f}, HitZone::HeartLungs, true},
                      ZoneCase{"Head", {0.f, 1.68f, 0.86f}, HitZone::Head, true},
                      ZoneCase{"Body", {0.f, 1.1f, -0.4f}, HitZone::Body, false},
                      ZoneCase{"Legs", {0.f, 0.3f, -0.45f}, HitZone::Legs, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The same placement through the real path: the camera aims, the weapon casts its ray at the
// collider, and the point struck decides the zone.
TEST_F(Craft, ARealShotAtTheHeartKillsCleanlyAndOneAtTheLegsDoesNot) {
    ground(180.f, 0.f);
    installShotPlacement();
    const Vec3 me(0.f, 0.f, -30.f);
    placePlayer(me);
    HuntProfile& legShot = beast("LegShot", Vec3(-3.f, 0.f, -10.f), 90.f);
    HuntProfile& heartShot = beast("HeartShot", Vec3(3.f, 0.f, -10.f), 90.f);
    run(1.0);
    WeaponState& gun = weapon();
    // Without spread the ray goes exactly where the camera looks. Otherwise a shot at a thin leg
    // could land in another zone and the case would vary from run to run.
    gun.spread = gun.aimSpread = 0.f;
    gun.kind = WeaponState::Kind::Rifle;
    gun.damage = 70.f;
    auto shootAt = [&](HuntProfile& a, const Vec3& local) {
        rig.camera->transform().lookAt(a.transform().transformPoint(local));
        // No frame runs between aiming and firing, so the physics world has to be brought up to
        // date by hand before the ray is cast.
        PhysicsWorld::of(engine).syncTransforms();
        // Both shots happen at the same moment of game time. Moving the last shot far into the
        // past keeps the rate of fire from refusing the second.
        gun.lastShotStartTime = -16.0;
        return gun.Fire();
    };
    ASSERT_TRUE(shootAt(legShot, {0.f, 0.35f, 0.45f}));
    EXPECT_EQ(legShot.lastZone, HitZone::Legs);
    EXPECT_FALSE(legShot.hitPoints->dead);
    ASSERT_TRUE(shootAt(heartShot, {0.f, 0.98f, 0.36f}));
    EXPECT_EQ(heartShot.lastZone, HitZone::HeartLungs);
    EXPECT_TRUE(heartShot.hitPoints->dead);
}

TEST_F(Craft, AnUnknownSpeciesTakesTheFallbackWithOneLogLine) {
    ground(180.f, 0.f);
    beast("Odd1", Vec3(0.f, 0.f, 0.f), 0.f, "moose");
    beast("Odd2", Vec3(5.f, 0.f, 0.f), 0.f, "moose");
    run(0.2);
    // Two animals of the same unknown species produce one line between them, so a whole herd would
    // not flood the log.
    EXPECT_EQ(logLines->count("\"moose\""), 1u);
    EXPECT_FALSE(speciesCraft("moose").known);
    // The point is far outside any body, and the answer is still Body: the fallback always has a
    // zone to give.
    EXPECT_EQ(classifyHit(speciesCraft("moose").zones, Vec3(0.f, 5.f, -5.f), Vec3(0.f, 0.f, 1.f)),
              HitZone::Body);
}

// A small skinned fixture: a trunk on "hips" and "chest", a leg on "leg_fl"
// and a head that may be named otherwise; one vertex box per joint.
struct RigFixture {
    anim::Skeleton skeleton;
    render::Mesh mesh;
    // Every joint gets two vertices at opposite corners of its box, which is enough to measure the
    // box. The head's name is a parameter so that a case can hide it from the species' table.
    RigFixture(const char* headName) {
        const struct {
            const char* name;
            Vec3 at, lo, hi;
        } joints[] = {{"hips", {0.f, 1.f, -0.3f}, {-0.2f, 0.8f, -0.6f}, {0.2f, 1.2f, 0.f}},
                      {"chest", {0.f, 1.f, 0.3f}, {-0.2f, 0.8f, 0.f}, {0.2f, 1.2f, 0.6f}},
                      {"leg_fl", {0.1f, 0.8f, 0.4f}, {0.05f, 0.f, 0.35f}, {0.15f, 0.8f, 0.45f}},
                      {headName, {0.f, 1.4f, 0.8f}, {-0.1f, 1.3f, 0.7f}, {0.1f, 1.5f, 1.f}}};
        for (std::uint8_t j = 0; j < 4; ++j) {
            anim::Joint joint;
            joint.name = joints[j].name;
            // The bind pose is a pure shift to the joint's place, so its inverse is the opposite
            // shift, with no rotation to undo.
            joint.inverseBind = glm::translate(Mat4(1.f), -joints[j].at);
            skeleton.joints.push_back(joint);
            for (const Vec3& p : {joints[j].lo, joints[j].hi}) {
                mesh.positions.push_back(p);
                // Each vertex belongs wholly to one joint, so the boxes measured for different
                // joints do not mix.
                mesh.joints.push_back(glm::u8vec4(j, 0, 0, 0));
                mesh.weights.push_back(Vec4(1.f, 0.f, 0.f, 0.f));
            }
        }
    }
    std::optional<ZoneHit> shoot(const ZoneRig& rig, const Vec3& at) const {
        // Identity matrices leave the skin in its bind pose, so the boxes stand exactly where the
        // constructor put them.
        std::vector<Mat4> identity(static_cast<std::size_t>(rig.jointCount), Mat4(1.f));
        // The ray starts 5 m to the side and runs along +x through the point, so what it meets is
        // decided by the point's height and z.
        return castZones(rig, identity, at - Vec3(5.f, 0.f, 0.f), Vec3(1.f, 0.f, 0.f), 100.f);
    }
};

struct RigCase {
    const char* name;
    const char* headJoint;
    const char* species;
    Vec3 at;
    // Empty means that the ray should pass through without touching any zone.
    std::optional<HitZone> zone;
    std::size_t logLines;
};

class ZoneRigs : public ::testing::TestWithParam<RigCase> {};

TEST_P(ZoneRigs, ShapesRideTheirJointsAndMissingOnesFallBackToTheBody) {
    const RigCase& c = GetParam();
    // A log and sink of its own keep the count free of lines from the rest of the engine.
    Log log;
    auto lines = std::make_shared<CaptureSink>();
    log.addSink(lines);
    RigFixture f(c.headJoint);
    const render::Mesh* meshes[] = {&f.mesh};
    const ZoneRig rig = makeZoneRig(f.skeleton, meshes, speciesCraft(c.species), "fixture", log);
    // Twice: the line is said once.
    makeZoneRig(f.skeleton, meshes, speciesCraft(c.species), "fixture", log);
    const auto hit = f.shoot(rig, c.at);
    // Compared first, so that an unexpected hit or miss fails here and the zones are only compared
    // when both exist.
    EXPECT_EQ(hit.has_value(), c.zone.has_value());
    if (hit && c.zone) {
        EXPECT_EQ(hit->zone, *c.zone) << hitZoneName(hit->zone);
    }
    EXPECT_EQ(lines->count("fixture has no"), c.logLines);
}

// A head joint called "skull" is not found, so the shot that would be Head becomes Body and one
// line is logged. The Air case passes at y 1.6 over the trunk, whose boxes end at 1.2, and hits
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneRigs,
    ::testing::Values(
        RigCase{"Head", "head", "deer", {0.f, 1.4f, 0.85f}, HitZone::Head, 0},
        RigCase{"Trunk", "head", "deer", {0.f, 1.15f, -0.3f}, HitZone::Body, 0},
        RigCase{"Leg", "head", "deer", {0.f, 0.2f, 0.4f}, HitZone::Legs, 0},
        RigCase{"Air", "head", "deer", {0.f, 1.6f, -0.3f}, std::nullopt, 0},
        RigCase{"NoHeadJoint", "skull", "deer", {0.f, 1.4f, 0.85f}, HitZone::Body, 1},
        RigCase{"UnknownSpecies", "head", "moose", {0.f, 1.4f, 0.85f}, HitZone::Body, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// --- binoculars -------------------------------------------------------------

TEST_F(Craft, BinocularsCloseInAndReadTheRangeWithTheWeaponDownButInHand) {
    ground(180.f, 0.f);
    placePlayer(Vec3(0.f, 0.f, -30.f));
    // The block is 1 m thick around z 12, so its near face is at 11.5, which is 41.5 m from the
    // player's z of -30.
    solid("Target", Vec3(0.f, 1.5f, 12.f), Vec3(4.f, 3.f, 1.f));  // 41.5 m ahead of the eye's plane
    Binoculars& glass = rig.camera->addComponent<Binoculars>();
    glass.weapons = rig.weapons;
    glass.rangeMask = layerMask({kit::kWorldLayer, kit::kTerrainLayer});
    run(1.0);
    rig.camera->transform().lookAt(rig.camera->transform().position() + Vec3(0.f, 0.f, 1.f));
    WeaponState* inHand = arms.rack->currentWeaponState;
    // Counts the weapon's enabled renderers, with inactive children included, so hiding the parts
    // can be told from taking the weapon away.
    auto shownParts = [&] {
        int n = 0;
        for (auto* r : rig.weapons->getComponentsInChildren<render::MeshRenderer>(true))
            if (r->enabled()) ++n;
        return n;
    };
    const int parts = shownParts();
    // Without at least one visible part beforehand, the later count of zero would prove nothing.
    ASSERT_GT(parts, 0);

    engine.input().tap("B");
    frames(1);
    ASSERT_TRUE(glass.raised());
    EXPECT_NEAR(rig.cameraComponent->fieldOfView, glass.normalFov / 6.f, 1e-3f);
    EXPECT_EQ(shownParts(), 0) << "the weapon is lowered out of sight";
    EXPECT_EQ(arms.rack->currentWeaponState.get(), inHand) << "but stays in hand";
    EXPECT_FALSE(inHand->Fire()) << "and does not fire";
    rig.camera->transform().lookAt(rig.camera->transform().position() + Vec3(0.f, 0.f, 1.f));
    frames(1);
    // The range is measured from the camera, which need not be exactly above the player's z, so
    // its offset is taken off: a camera at z -29.8 would read 41.3 m.
    EXPECT_NEAR(glass.range(), 41.5f - (rig.camera->transform().position().z + 30.f), 0.3f);
    // More taps than are needed to go from 6x to the limit, so the extra ones test that the zoom
    // stops there.
    for (int i = 0; i < 6; ++i) {
        engine.input().tap("=");
        frames(2);  // down one frame, up the next
    }
    EXPECT_EQ(glass.zoom, glass.maxZoom) << "8x at most";
    for (int i = 0; i < 9; ++i) {
        engine.input().tap("-");
        frames(2);
    }
    EXPECT_EQ(glass.zoom, glass.minZoom) << "4x at least";
    EXPECT_NEAR(rig.cameraComponent->fieldOfView, glass.normalFov / 4.f, 1e-3f);

    engine.input().tap("Binoculars");  // the touch button's name
    frames(1);
    EXPECT_FALSE(glass.raised());
    EXPECT_EQ(shownParts(), parts);
    // The weapon needs a moment to come back up, so firing is tried only after this wait.
    run(0.6);
    EXPECT_EQ(arms.rack->currentWeaponState.get(), inHand);
    EXPECT_TRUE(inHand->Fire()) << "ready again once put down";
}

}  // namespace
}  // namespace tq::test
