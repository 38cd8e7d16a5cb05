// The autoplay bot over more than one hunt in one process, as the soak and
// `--autoplay` play it: its object outlives the scenes, so in every hunt but
// the first it was made before the scene's own objects. Each case plays its
// hunts in turn, with the shop's AK-47, and needs a win of every one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "content/autoplay.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "progress/mission/mission_flow.h"

namespace tq::test {
namespace {

constexpr double kHuntBound = 120.0;  // game seconds for each hunt

struct Hunts {
    const char* name;
    bool botFirst;            // made before the first load, as `--autoplay` does
    std::vector<int> levels;  // played in turn in one engine (0: survival)
};

void PrintTo(const Hunts& h, std::ostream* os) { *os << h.name; }

class HuntAfterHunt : public ::testing::TestWithParam<Hunts> {
  protected:
    ~HuntAfterHunt() override { LockManagerManager::Levels = 0; }
    static bool shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
};

TEST_P(HuntAfterHunt, TheBotWinsEachHunt) {
    const Hunts& c = GetParam();
    Engine engine{2024};
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    engine.store().setInt("WeaponNo", 4);
    if (c.botFirst) content::Autoplay::of(engine).setOn(true);
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
        const int level = c.levels[i];
        LockManagerManager::Levels = level == 0 ? 1 : level;
        ASSERT_TRUE(
            engine.loadSceneNow(level == 0 ? content::kSurvivalScene : content::kHuntingScene));
        content::Autoplay::of(engine).setOn(true);
        auto* flow = engine.findObjectOfType<MissionFlow>();
        ASSERT_NE(flow, nullptr);
        const int shots = content::Autoplay::of(engine).shotsFired;
        int frames = 0;
        for (; frames < static_cast<int>(kHuntBound * 60) && !shown(flow->CompletedPanel) &&
               !shown(flow->FailedPanel);
             ++frames)
            engine.step(1.0 / 60.0);
        EXPECT_TRUE(shown(flow->CompletedPanel))
            << "hunt " << i + 1 << " (level " << level << ") not won in " << frames / 60.0
            << " s; the bot fired " << content::Autoplay::of(engine).shotsFired - shots << " times";
    }
}

INSTANTIATE_TEST_SUITE_P(Soak, HuntAfterHunt,
                         ::testing::Values(Hunts{"botBeforeTheFirstHunt", true, {1}},
                                           Hunts{"levelOneThenTwo", false, {1, 2}},
                                           Hunts{"levelOneThenSurvival", false, {1, 0}}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq::test
