// Stand watch, patrol, ordered moves and the use action, on the yard's real
// navigation mesh: routes walked back and forth or once, a spawn point's
// ordered move before the route, following and staying, and the joke.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "platform/kit/npc_spawn_point.h"
#include "platform/kit/waypoint_route.h"

namespace tq {

// Sends animals along routes, to ordered places and after the player, and checks where they head,
// how fast they go and which voice they use. Watch builds routes and walkers and records the
// waypoints headed for; the suites for routes, bad routes and the use action derive from it. A
// route has to exist before its walker, whose start is taken from the first waypoint. Simulated
// time decides the outcomes, so waits are chosen to suit speeds and distances, and arrival is
// checked as pickNextDestDist plus half a metre, since an animal stops short of the point itself.
struct AIBehaviourAccess {
    static bool& countBackwards(AI& a) { return a.countBackwards; }
    static int& jokeCount(AI& a) { return a.jokeCount; }
    static bool& attackFinished(AI& a) { return a.attackFinished; }
    static float& shootAngle(AI& a) { return a.shootAngle; }
    static float& timeout(AI& a) { return a.timeout; }
};

namespace test {
namespace {

class Watch : public AITest {
  protected:
    // A route of `count` waypoints `spacing` metres apart along +x from `from`.
    WaypointRoute& route(int count, const Vec3& from = Vec3(-9.f, 0.f, 0.f), float spacing = 6.f) {
        Engine::Batch batch(engine);
        GameObject& o = engine.createObject("Route");
        for (int i = 0; i < count; ++i) {
            GameObject& wp = engine.createObject("Waypoint" + std::to_string(i), &o.transform());
            wp.transform().setPosition(from + Vec3(spacing * static_cast<float>(i), 0.f, 0.f));
        }
        // The component is added after its waypoints exist as children of the route object.
        // Nothing here fills wayPoints by hand; the component gathers them itself.
        return o.addComponent<WaypointRoute>();
    }
    // A quick friendly walker on `r` (friends never take the player as a target).
    AI& walker(WaypointRoute& r, const Setup& more = {}) {
        // The walker starts 3 m to the side of the first waypoint. An empty route has no such
        // waypoint to read, so the place that the default route would give, (-9, 0, 3), is written
        // out.
        return animal("Walker", r.wayPoints.empty() ? Vec3(-9.f, 0.f, 3.f)
                                                     : r.wayPoints[0]->transform().position() +
                                                           Vec3(0.f, 0.f, 3.f),
                      [&](AI& a) {
                          a.waypointRoute = &r;
                          a.walkSpeed = 4.f;
                          a.runSpeed = 6.f;
                          // The extra setup runs last, so a case can override the route and speeds
                          // set above.
                          if (more) more(a);
                      });
    }
    // The waypoints headed for, in order, as they change over `seconds`.
    std::vector<int> headings(AI& a, WaypointRoute& r, double seconds) {
        std::vector<int> order;
        const int frameCount = static_cast<int>(seconds / kDt);
        for (int i = 0; i < frameCount; ++i) {
            frames(1);
            GameObject* wp = a.currentWaypoint();
            // Stays -1 when the animal heads for a waypoint that is not on this route, so a wrong
            // target shows up in the recorded order.
            int n = -1;
            for (std::size_t k = 0; k < r.wayPoints.size(); ++k)
                if (r.wayPoints[k].get() == wp) n = static_cast<int>(k);
            // Frames spent on the same waypoint collapse into one entry: 0, 0, 1, 1, 0 is recorded
            // as 0, 1, 0. Frames without a waypoint are left out.
            if (wp && (order.empty() || order.back() != n)) order.push_back(n);
        }
        return order;
    }
    float distance(const AI& a, const Vec3& p) const {
        return glm::length(a.transform().position() - p);
    }
};

// --- routes ------------------------------------------------------------------

struct RouteCase {
    const char* name;
    int waypoints;
    bool patrolOnce;
    std::vector<int> order;  // waypoints headed for, in order
    int standsAt;            // waypoint it ends standing watch on; -1: still patrolling
};

class Routes : public Watch, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routes, AreWalkedBackAndForthOrOnceThenWatchedFromTheirEnd) {
    const RouteCase& c = GetParam();
    yard();
    WaypointRoute& r = route(c.waypoints);
    AI& a = walker(r, [&](AI& x) { x.patrolOnce = c.patrolOnce; });
    // The longest expected order needs the 3 m to the first waypoint and six legs of 6 m, 39 m in
    // all. At 4 m/s that takes just under ten seconds, so fifteen leave room for the spawn and the
    // turns.
    const std::vector<int> order = headings(a, r, 15.0);
    // Must stop the test on failure, because the next check reads c.order.size() entries from the
    // start of the list.
    ASSERT_GE(order.size(), c.order.size()) << "the walk stopped early";
    // Only the beginning is compared, since an animal still patrolling may have turned to further
    // waypoints by now.
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + static_cast<long>(c.order.size())),
              c.order);
    if (c.standsAt >= 0) {
        EXPECT_EQ(order.size(), c.order.size()) << "nothing after the route's end";
        const Vec3 end = r.wayPoints[static_cast<std::size_t>(c.standsAt)]->transform().position();
        EXPECT_EQ(a.standPosition(), end);
        EXPECT_LT(distance(a, end), a.pickNextDestDist + 0.5f);
        // In three seconds at 4 m/s an animal that was still patrolling could be up to 12 m away.
        run(3.0);
        EXPECT_LT(distance(a, end), a.pickNextDestDist + 0.5f) << "it stays on watch there";
        EXPECT_TRUE(param(a, "Idle"));
    }
}

// Two waypoints simply alternate. A route of one has nowhere to turn to, so it ends in standing
// watch even without patrolOnce.
INSTANTIATE_TEST_SUITE_P(
    Cases, Routes,
    ::testing::Values(RouteCase{"fourThereAndBack", 4, false, {0, 1, 2, 3, 2, 1, 0, 1}, -1},
                      RouteCase{"two", 2, false, {0, 1, 0, 1, 0}, -1},
                      RouteCase{"one", 1, false, {0}, 0},
                      RouteCase{"fourOnce", 4, true, {0, 1, 2, 3}, 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Watch, PickNextWaypointTurnsAtBothEnds) {
    yard();
    WaypointRoute& r = route(3);
    AI& a = walker(r);
    // The animal's own loops are held, or they could change the direction between setting it and
    // calling PickNextWaypoint.
    settleAndHold(a);
    // Each step gives index and direction before the call, then both after it. On three waypoints,
    // index 2 going forwards flips to backwards and yields 1; index 0 going backwards flips to
    // forwards and also yields 1.
    struct Step {
        int from;
        bool backwards;
        int to;
        bool backwardsAfter;
    } steps[] = {{0, false, 1, false}, {1, false, 2, false}, {2, false, 1, true},
                 {1, true, 0, true},   {0, true, 1, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.from) + (s.backwards ? " backwards" : " forwards"));
        AIBehaviourAccess::countBackwards(a) = s.backwards;
        EXPECT_EQ(a.PickNextWaypoint(r.waypoint(s.from), s.from), r.waypoint(s.to));
        EXPECT_EQ(AIBehaviourAccess::countBackwards(a), s.backwardsAfter);
    }
}

// firstWaypoint counts from 1, so three waypoints allow 1 to 3. The value 4 lies past the end, 0
// lies before the start, and in an empty route even 1 is out of range.
struct BadRouteCase {
    const char* name;
    int waypoints;
    int first;
};

class BadRoutes : public Watch, public ::testing::WithParamInterface<BadRouteCase> {};

TEST_P(BadRoutes, StandWatchWhereTheyStandAndSaySoOncePerScene) {
    const BadRouteCase& c = GetParam();
    yard();
    WaypointRoute& r = route(c.waypoints);
    AI& a = walker(r, [&](AI& x) { x.firstWaypoint = c.first; });
    walker(r, [&](AI& x) { x.firstWaypoint = c.first; });
    // Read before time runs, so it is the place of creation that the stand position is compared
    // with.
    const Vec3 stand = a.transform().position();
    run(2.0);
    EXPECT_EQ(a.currentWaypoint(), nullptr);
    EXPECT_EQ(a.standPosition(), stand);
    EXPECT_LT(distance(a, stand), 0.5f) << "it watches where it stood";
    EXPECT_EQ(logLines->count("firstWaypoint"), 1u) << "two animals, one line";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadRoutes,
                         ::testing::Values(BadRouteCase{"empty", 0, 1},
                                           BadRouteCase{"beyondTheEnd", 3, 4},
                                           BadRouteCase{"zero", 3, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- spawned animals --------------------------------------------------------

TEST_F(Watch, ASpawnPointsOrderedMoveComesBeforeTheRouteAndEndsInWatch) {
    yard();
    WaypointRoute& r = route(3, Vec3(-6.f, 0.f, 8.f));
    AI* made = nullptr;
    {
        Engine::Batch batch(engine);
        GameObject& o = engine.createObject("Spawn");
        o.transform().setPosition(Vec3(-6.f, 0.f, -6.f));
        auto& sp = o.addComponent<NpcSpawnPoint>();
        sp.waypointRoute = &r;
        sp.firstWaypoint = 2;
        // The spawn point calls this to get its animal, and `made` keeps the pointer for the test.
        // It stays null if the spawn point never calls.
        sp.npcFactory = [&](Engine&, const Vec3& at, const Quat&) -> NpcAgent* {
            made = &animal("Spawned", at, [](AI& x) {
                x.walkSpeed = 2.f;
                x.runSpeed = 6.f;
            });
            return made;
        };
    }
    frames(1);
    ASSERT_NE(made, nullptr);
    AI& a = *made;
    EXPECT_TRUE(a.orderedMove) << "the spawn point's order";
    // The spawn sequence makes the animal's own first waypoint (number 2,
    // index 1) the stand position; the order, still in force, leads there at
    // a run instead of along the route.
    run(0.5);
    // With a start at x = -6 and 6 m spacing, index 1 lies at (0, 0, 8), about 15 m from the spawn
    // point. Running at 6 m/s takes some 2.5 s and fits the waits here; walking at 2 m/s would
    // need over seven seconds and miss the arrival check.
    const Vec3 first = r.wayPoints[1]->transform().position();
    EXPECT_EQ(a.currentWaypoint(), r.waypoint(1));
    EXPECT_EQ(a.standPosition(), first);
    ASSERT_TRUE(a.agent->hasPath());
    EXPECT_LT(glm::length(a.agent->destination() - first), 0.5f);
    EXPECT_EQ(a.agent->speed, a.runSpeed);
    // On arrival it stands watch there: the route is not walked.
    run(5.0);
    EXPECT_LT(distance(a, first), a.pickNextDestDist + 0.5f);
    // The place where it actually stopped is the reference, since it may halt anywhere within the
    // arrival distance. Four seconds of walking at 2 m/s would carry it about 8 m away.
    const Vec3 there = a.transform().position();
    run(4.0);
    EXPECT_LT(distance(a, there), 0.5f) << "standing watch, not patrolling";
    EXPECT_TRUE(param(a, "Idle"));
}

TEST_F(Watch, ASpawnedAnimalRunsToItsFirstWaypointThenWalksTheRoute) {
    yard();
    WaypointRoute& r = route(3);
    // Twelve metres at 6 m/s take two seconds, so the animal is still running when its speed is
    // read after 0.8 s.
    AI& a = animal("Spawned", r.wayPoints[0]->transform().position() + Vec3(0.f, 0.f, 12.f),
                   [&](AI& x) {
                       x.waypointRoute = &r;
                       x.walkSpeed = 2.f;
                       x.runSpeed = 6.f;
                       x.spawned = true;  // as a spawn point leaves it, without the order
                       x.walkOnPatrol = false;
                   });
    // The sequence is started by hand, as there is no spawn point in this scene.
    a.startSequence(a.SpawnNPC());
    run(0.8);
    EXPECT_EQ(a.agent->speed, a.runSpeed) << "running to the first waypoint";
    EXPECT_FALSE(a.walkOnPatrol);
    // Stops in the first frame that heads for another waypoint, so the flag is read right after
    // the change. The limit of 384 frames ends the loop for an animal that got stuck, and the
    // ASSERT then reports it.
    for (int i = 0; i < 64 * 6 && a.currentWaypoint() == r.waypoint(0); ++i) frames(1);
    ASSERT_EQ(a.currentWaypoint(), r.waypoint(1));
    EXPECT_TRUE(a.walkOnPatrol);
    run(0.7);
    EXPECT_EQ(a.agent->speed, a.walkSpeed) << "walking from the first waypoint on";
}

// --- the use action ---------------------------------------------------------

class Use : public Watch {
  protected:
    void SetUp() override {
        yard();
        a = &animal("Friend", Vec3(0.f, 0.f, 0.f), [this](AI& x) {
            x.followOnUse = true;
            // Both clips of each pair are the same, so the voice checks hold whichever of the two
            // is played.
            x.followFx1 = x.followFx2 = follow;
            x.stayFx1 = x.stayFx2 = stay;
            x.jokeFx = joke;
            x.walkSpeed = 2.f;
            x.runSpeed = 6.f;
        });
        run(1.5);  // past the first half second a use needs
    }
    audio::AudioSource& voice() { return *a->vocalFx; }
    // The gap runs between uses but not after the last, so callers see the state at the moment of
    // the final order.
    void use(int times, double gap) {
        for (int i = 0; i < times; ++i) {
            a->CommandNPC();
            if (i + 1 < times) run(gap);
        }
    }
    audio::ClipPtr follow = clip("follow"), stay = clip("stay");
    // Long enough to still be playing when the next order comes.
    audio::ClipPtr joke = audio::AudioClip::create("joke", std::vector<std::int16_t>(24000, 0), 1,
                                                   8000, engine.log());
    AI* a = nullptr;
};

TEST_F(Use, TogglesFollowAndStayOncePerHalfSecondWithTheirVoices) {
    use(1, 0.0);
    EXPECT_TRUE(a->followPlayer);
    EXPECT_EQ(voice().clip, follow);
    run(0.25);
    a->CommandNPC();
    EXPECT_TRUE(a->followPlayer) << "a second use within half a second is the same order";
    // The next use comes 0.75 s after the one that counted, which is past the half second.
    run(0.5);
    // Read just before the order, because staying makes the animal's current place its stand
    // position.
    const Vec3 here = a->transform().position();
    a->CommandNPC();
    EXPECT_FALSE(a->followPlayer);
    EXPECT_EQ(voice().clip, stay);
    EXPECT_EQ(a->standPosition(), here);
}

TEST_F(Use, AFollowerRunsWhenFarWalksWhenNearAndStopsBesideThePlayer) {
    placePlayer(Vec3(0.f, 0.f, -14.f));
    use(1, 0.0);
    run(0.4);
    EXPECT_EQ(a->currentSpeedAmt(), a->runSpeed) << "more than twice the arrival distance away";
    // Eight seconds at 6 m/s would cover 48 m, ample for the 14 m to the player even with slowing
    // down.
    run(8.0);
    EXPECT_LE(glm::length(a->transform().position() - player().transform().position()),
              a->pickNextDestDist + 0.5f);
    EXPECT_EQ(a->currentSpeedAmt(), 0.f) << "beside the player it stands";
    // Stepping a little away: it kept running for two seconds, then walks.
    placePlayer(player().transform().position() + Vec3(0.f, 0.f, -4.2f));
    run(0.35);
    EXPECT_EQ(a->currentSpeedAmt(), a->walkSpeed);
}

TEST_F(Use, TheThirtyFourthQuickUsePlaysTheJokeAndAJokeSilencesTheOrdersVoice) {
    // Gaps of 0.2 s stay below the half second after which the count starts again, so all 33 uses
    // add up.
    use(33, 0.2);
    EXPECT_NE(voice().clip, joke);
    EXPECT_EQ(AIBehaviourAccess::jokeCount(*a), 33);
    // use() lets no time pass after its last call, so this supplies the gap before use number 34.
    run(0.2);
    a->CommandNPC();
    EXPECT_EQ(voice().clip, joke);
    EXPECT_EQ(AIBehaviourAccess::jokeCount(*a), 0);
    // The next order while the joke plays keeps its voice quiet.
    run(0.6);
    // The joke has 24000 samples at 8000 per second and lasts 3 s, so it is still playing here
    // after 0.6 s. Enough time has also passed for the next order to count.
    const bool following = a->followPlayer;
    a->CommandNPC();
    EXPECT_NE(a->followPlayer, following) << "the order itself still counts";
    EXPECT_EQ(voice().clip, joke);
}

TEST_F(Use, ASlowUseStartsTheJokeCountAgain) {
    use(20, 0.2);
    run(0.7);
    a->CommandNPC();
    EXPECT_EQ(AIBehaviourAccess::jokeCount(*a), 0) << "more than half a second since the last";
    // The slow use left the count at 0, so 33 more stop one short of the joke. If the first 20
    // still counted, the joke would have come during this loop.
    use(33, 0.2);
    EXPECT_NE(voice().clip, joke);
}

}  // namespace
}  // namespace test
}  // namespace tq

namespace tq::test {
namespace {

// A hit widens what an animal sees and chases to six times its range for six
// seconds, then it narrows again; an animal left alone keeps its range.
TEST_F(Watch, AHitWidensTheRangeSixfoldForSixSeconds) {
    yard();
    auto watcher = [](AI& ai) {
        ai.standWatch = true;
        ai.attackRange = 5.f;
    };
    AI& hurt = animal("Hurt", Vec3(20.f, 0.f, 30.f), watcher);
    // The second animal has the same settings and is never hit, which shows that the wider range
    // belongs to the hurt animal and is not shared.
    AI& calm = animal("Calm", Vec3(-20.f, 0.f, 30.f), watcher);
    run(1.25);
    ASSERT_GT(hurt.spawnedAt(), 0.0);
    EXPECT_EQ(hurt.attackRangeAmt, 5.f);
    // One point of damage hurts the animal without killing it, and no attacker is named.
    hurt.DamageReceiverComponent->ApplyDamage(1.f, Vec3(0.f, 0.f, 1.f), Vec3(20.f, 0.5f, 30.f),
                                              nullptr);
    const double hit = now();
    struct Sample {
        double after;  // seconds after the hit
        float range;
    };
    // The samples at 5.5 s and 6.6 s lie on either side of the six-second limit; the wide range is
    // 6 * 5 = 30.
    for (const Sample s : {Sample{0.5, 30.f}, Sample{3.0, 30.f}, Sample{5.5, 30.f},
                           Sample{6.6, 5.f}, Sample{9.0, 5.f}}) {
        // Waits up to a moment counted from the hit, not from the previous sample, so rounding to
        // whole frames does not add up.
        run(hit + s.after - now());
        EXPECT_EQ(hurt.attackRangeAmt, s.range) << s.after << " s after the hit";
        EXPECT_EQ(calm.attackRangeAmt, 5.f) << s.after << " s after the hit";
    }
}

}  // namespace
}  // namespace tq::test
