// The roster's grid gives the very agent its plain scan gives: random
// layouts (spread, clustered, on whole metres so that ties are common),
// random factions, radii and callers, and gone entries.

#include <random>

#include "combat/combat_fixture.h"

namespace tq::test {
namespace {

struct Layout {
    const char* name;
    int agents;
    float spread;    // metres either side of the origin
    bool wholeMetres;  // positions rounded: many exact ties
    bool clustered;    // most agents in a few tight herds
};

class TargetGrid : public CombatTest, public ::testing::WithParamInterface<Layout> {
  protected:
    void SetUp() override {
        enterScene(3);
        r = &roster();
    }
    NpcAgent& plainAgent(const Vec3& at, int faction) {
        Engine::Batch batch(engine);
        GameObject& o = engine.createObject("A");
        o.transform().setPosition(at);
        auto& a = o.addComponent<NpcAgent>();
        a.factionNum = faction;
        return a;
    }
    NpcRoster* r = nullptr;
};

TEST_P(TargetGrid, ChoosesTheSameAgentAsThePlainScanOnRandomLayouts) {
    const Layout& L = GetParam();
    std::mt19937 rng(1234u + static_cast<unsigned>(L.agents));
    std::uniform_real_distribution<float> across(-L.spread, L.spread);
    std::uniform_real_distribution<float> height(-2.f, 2.f);
    std::uniform_int_distribution<int> faction(0, 4);
    auto place = [&] {
        Vec3 p(across(rng), height(rng), across(rng));
        if (L.clustered && rng() % 4 != 0) {
            const float cx = static_cast<float>(rng() % 3) * 0.3f * L.spread;
            p = Vec3(cx + across(rng) * 0.02f, p.y, across(rng) * 0.02f);
        }
        if (L.wholeMetres) p = glm::round(p);
        return p;
    };
    for (int i = 0; i < L.agents; ++i) plainAgent(place(), faction(rng));
    ASSERT_EQ(r->npcs.size(), static_cast<std::size_t>(L.agents));
    // Some go without dying: their entries stay, and both paths skip them.
    for (std::size_t i = 0; i < r->npcs.size(); i += 17) engine.destroy(&r->npcs[i]->gameObject());
    frames(1);

    const float radii[] = {0.5f, 3.f, 12.f, 30.f, 180.f, 2048.f};
    int compared = 0, found = 0;
    for (int round = 0; round < 4; ++round) {
        for (int q = 0; q < 150; ++q) {
            // A caller from the list, or a point with a caller not in it.
            NpcAgent* caller = r->npcs[rng() % r->npcs.size()].get();
            if (!caller) continue;
            const Vec3 at = q % 3 == 0 ? place() : caller->transform().position();
            const float radius = radii[rng() % std::size(radii)];
            const int f = faction(rng);
            float dScan = -1.f, dGrid = -1.f;
            NpcAgent* scan = r->nearestHostileScan(caller->gameObject(), *caller, at, radius, f, dScan);
            NpcAgent* grid = r->nearestHostileGrid(caller->gameObject(), *caller, at, radius, f, dGrid);
            ASSERT_EQ(grid, scan) << "query " << q << " of round " << round << ", radius " << radius
                                  << ", faction " << f;
            EXPECT_EQ(dGrid, dScan);
            ++compared;
            if (scan) ++found;
        }
        // Everyone moves (a frame of the navigation step, by hand).
        for (const Ref<NpcAgent>& a : r->npcs)
            if (a) a->transform().setPosition(place());
        frames(1);
    }
    EXPECT_GT(compared, 400);
    EXPECT_GT(found, compared / 10) << "the layouts leave something to find";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TargetGrid,
    ::testing::Values(Layout{"few", 5, 20.f, false, false},
                      Layout{"huntingLevel", 400, 100.f, false, false},
                      Layout{"wholeMetreTies", 300, 6.f, true, false},
                      Layout{"herds", 500, 150.f, false, true},
                      Layout{"herdsOnWholeMetres", 300, 40.f, true, true},
                      Layout{"spreadFar", 200, 5000.f, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TargetGrid, AnEntryAddedOrMovedByHandIsSeenAfterTheListChangesOrAnInvalidation) {
    for (int i = 0; i < 80; ++i)
        plainAgent(Vec3(10.f + static_cast<float>(i), 0.f, 50.f), 2);
    NpcAgent& caller = plainAgent(Vec3(0.f), 1);
    float d = 0.f;
    EXPECT_EQ(r->nearestHostileGrid(caller.gameObject(), caller, Vec3(0.f), 100.f, 1, d),
              r->npcs[0].get());
    // A newcomer right beside the caller: the list grew, the grid is rebuilt.
    NpcAgent& near = plainAgent(Vec3(1.f, 0.f, 0.f), 3);
    EXPECT_EQ(r->nearestHostileGrid(caller.gameObject(), caller, Vec3(0.f), 100.f, 1, d), &near);
    // Moved away by hand within the same frame.
    near.transform().setPosition(Vec3(500.f, 0.f, 500.f));
    r->invalidateTargetGrid();
    EXPECT_EQ(r->nearestHostileGrid(caller.gameObject(), caller, Vec3(0.f), 100.f, 1, d),
              r->npcs[0].get());
}

}  // namespace
}  // namespace tq::test
