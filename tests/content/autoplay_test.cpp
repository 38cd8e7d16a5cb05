// The autoplay bot's walking, on level 1 with its animals taken away: sent
// to a point beyond something in its way, it gets there within a few game
// seconds and never stands against the obstacle for long. The obstacles sit
// on the straight line to the goal: one the navigation mesh knows of (the
// path goes round it, corner by corner), and ones it does not (a carcass-
// sized block, a wall across the way, pockets open toward it), which only
// its own probing and its recovery from being held in place get it round.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "ai/ai.h"
#include "content/autoplay.h"
#include "platform/engine/engine.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/player_vitals.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "progress/mission/mission_flow.h"

namespace tq::test {
namespace {

using namespace content;

struct Obstacle {
    enum Kind { Block, Pocket };
    const char* name;
    Kind kind;
    Vec3 size;   // metres: across the way, up, along it (a pocket: each side)
    bool baked;  // in the navigation mesh (baked again with it)
};

void PrintTo(const Obstacle& o, std::ostream* os) { *os << o.name; }

constexpr double kArriveBound = 20.0;  // game seconds to walk about 16 m round it
constexpr float kStallBound = 2.5f;    // most seconds held in one place

struct WalksRound : ::testing::TestWithParam<Obstacle> {
    Engine engine{33};
    ~WalksRound() override { LockManagerManager::Levels = 0; }
    void step() { engine.step(1.0 / 60.0); }
};

TEST_P(WalksRound, ToAPointPastIt) {
    const Obstacle& o = GetParam();
    registerScenes(engine);
    createPersistentObjects(engine);
    LockManagerManager::Levels = 1;
    ASSERT_TRUE(engine.loadSceneNow(5));
    auto* flow = engine.findObjectOfType<MissionFlow>();
    auto* player = engine.findObjectOfType<PlayerVitals>();
    ASSERT_TRUE(flow && player);
    flow->GotIT();
    // Nothing to hunt or to be hunted by: the walk alone.
    for (AI* a : engine.findObjectsOfType<AI>()) a->gameObject().setActive(false);
    step();

    NavWorld& nav = NavWorld::of(engine);
    const Vec3 feet = player->transform().position();
    const Vec3 ahead = player->transform().rotation() * Vec3(0.f, 0.f, 1.f);
    const Vec3 way = glm::normalize(Vec3(ahead.x, 0.f, ahead.z));
    const float yaw = glm::degrees(std::atan2(way.x, way.z));
    Vec3 goal;
    ASSERT_TRUE(nav.samplePosition(feet + way * 16.f, 3.f, goal));
    Vec3 middle;
    ASSERT_TRUE(nav.samplePosition(feet + way * 6.f, 3.f, middle));
    auto place = [&](const Vec3& at, float turn) {
        GameObject& block = engine.createObject(o.name);
        block.setLayer(kit::kWorldLayer);
        block.transform().setPosition(at + Vec3(0.f, o.size.y * 0.5f - 0.2f, 0.f));
        block.transform().setEulerAngles(Vec3(0.f, yaw + turn, 0.f));
        auto& box = block.addComponent<BoxCollider>();
        box.setSize(o.size);
        box.setStatic(true);
    };
    if (o.kind == Obstacle::Block) {
        place(middle, 0.f);
    } else if (o.kind == Obstacle::Pocket) {
        // Two sides meeting 1 m past the middle, 90 degrees apart, open
        // toward the bot: walking at the goal leads into the corner.
        const Vec3 across = glm::normalize(glm::cross(way, Vec3(0.f, 1.f, 0.f)));
        const float h = o.size.x * 0.5f * 0.7071f;
        place(middle + way * (1.f - h) + across * h, -45.f);
        place(middle + way * (1.f - h) - across * h, 45.f);
    }
    if (o.baked) nav.bake();
    step();
    // The straight line to the goal is blocked.
    ASSERT_TRUE(PhysicsWorld::of(engine).linecast(
        feet + Vec3(0.f, 0.5f, 0.f), goal + Vec3(0.f, 0.5f, 0.f),
        layerMask({kit::kWorldLayer, kit::kNpcLayer})));

    Autoplay& bot = Autoplay::of(engine);
    bot.walkGoal = goal;
    bot.setOn(true);
    double took = -1.0;
    for (int i = 0; i < static_cast<int>(kArriveBound * 60); ++i) {
        step();
        const Vec3 p = player->transform().position();
        if (std::hypot(p.x - goal.x, p.z - goal.z) < 1.f) {
            took = i / 60.0;
            break;
        }
    }
    const Vec3 p = player->transform().position();
    EXPECT_GE(took, 0.0) << o.name << ": still " << std::hypot(p.x - goal.x, p.z - goal.z)
                         << " m from the goal after " << kArriveBound << " s, "
                         << bot.recoveries << " recoveries";
    EXPECT_LT(bot.longestStall, kStallBound) << o.name;
    RecordProperty("gameSeconds", std::to_string(took));
    RecordProperty("recoveries", bot.recoveries);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, WalksRound,
    ::testing::Values(Obstacle{"carcassSizedBlock", Obstacle::Block, {2.4f, 1.f, 1.2f}, false},
                      Obstacle{"wall", Obstacle::Block, {7.f, 2.5f, 0.6f}, false},
                      Obstacle{"pocket", Obstacle::Pocket, {4.f, 2.5f, 0.5f}, false},
                      Obstacle{"deepPocket", Obstacle::Pocket, {8.f, 2.5f, 0.5f}, false},
                      Obstacle{"bakedWall", Obstacle::Block, {7.f, 2.5f, 0.6f}, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq::test
