/*
 * Drives a whole engine frame by frame to pin down when scenes change, how systems are ordered and
 * how objects are found. Components and systems write into one shared journal, which is compared
 * in full, so a missing, extra or misplaced call fails the test. Loading tests call loadSceneNow
 * between frames to set a scene up and loadScene to request one for the end of the next frame.
 * They often clear the journal in between, so that only the frame under test is left. The finding
 * tests use a small tree of objects instead and run no frames.
 */
#include <gtest/gtest.h>

#include "probe.h"

namespace tq::test {
namespace {

int gProcessStatic = 0;  // stands for the game's statics that outlive scenes

// Asks for a scene load from its update, then notes what else runs that frame.
class Loader : public Component {
  public:
    Loader(Journal& j, std::string target) : j_(j), target_(std::move(target)) {}
    bool fire = false;

  protected:
    void update() override {
        if (!fire) return;
        fire = false;
        // loadScene only records the request and returns whether it was accepted, so the name read
        // in lateUpdate is still the old scene's.
        j_.push_back(engine().loadScene(target_) ? "requested" : "refused");
    }
    void lateUpdate() override { j_.push_back("late in " + engine().activeScene().name); }

  private:
    Journal& j_;
    std::string target_;
};

struct Scenes : EngineFixture {
    Journal& j = journal;
    // Set by the builder of First and owned by that scene: once another scene has loaded, the
    // object is gone and this pointer must not be used.
    Loader* loader = nullptr;

    Scenes() {
        engine.registerScene("First", 0, [this](Engine& e) {
            loader = &e.createObject("LoaderObject").addComponent<Loader>(j, "Second");
            e.createObject("Scenery").addComponent<Probe>(j, "first-scenery");
        });
        engine.registerScene("Second", 1, [this](Engine& e) {
            j.push_back("building Second");
            e.createObject("Scenery").addComponent<Probe>(j, "second-scenery");
        });
        // Has no builder, so loading it gives an empty scene. Its index leaves 2 to 4 unused,
        // which shows that a build index is not a position in the list.
        engine.registerScene("Third", 5, {});
    }
};

TEST_F(Scenes, LoadRequestedMidFrameHappensAtTheEndOfTheFrame) {
    ASSERT_TRUE(engine.loadSceneNow("First"));
    GameObject& kept = engine.createObject("Kept");
    kept.addComponent<Probe>(j, "kept");
    engine.dontDestroyOnLoad(kept);
    gProcessStatic = 7;
    // 30 frames of 1/60 s make the 0.5 s checked next.
    frames(30);
    EXPECT_NEAR(engine.time().timeSinceLevelLoad, 0.5, 1e-6);
    j.clear();

    loader->fire = true;
    engine.step(kDt);
    // Loader was created first and kept last, which is the order of their updates. Loader itself
    // does not note being disabled or destroyed. The new scene gets create and enable during the
    // load, but its start waits for the next frame.
    const Journal expected{"requested",
                           "first-scenery:update",
                           "kept:update",
                           "late in First",  // the old scene finishes its frame
                           "first-scenery:late",
                           "kept:late",
                           "first-scenery:disable",
                           "first-scenery:destroy",  // then goes
                           "building Second",
                           "second-scenery:create",
                           "second-scenery:enable"};
    EXPECT_EQ(j, expected);
    EXPECT_EQ(engine.activeScene().name, "Second");
    EXPECT_EQ(engine.activeScene().buildIndex, 1);
    EXPECT_EQ(engine.time().timeSinceLevelLoad, 0.0);
    // Comparing addresses shows that it is the same object, not a copy made for the new scene.
    EXPECT_EQ(engine.find("Kept"), &kept) << "kept-alive objects survive the load";
    EXPECT_EQ(engine.find("LoaderObject"), nullptr);
    EXPECT_EQ(gProcessStatic, 7);

    j.clear();
    engine.step(kDt);
    // Starts come before all updates of the frame. The kept object is older than the new scenery,
    // so it updates first.
    EXPECT_EQ(j, (Journal{"second-scenery:start", "kept:update", "second-scenery:update",
                          "kept:late", "second-scenery:late"}))
        << "the kept object is neither re-created nor restarted";
}

TEST_F(Scenes, ReloadingTheActiveSceneRebuildsIt) {
    engine.loadSceneNow("Second");
    j.clear();
    // The load is asked for by index between frames, so the coming frame still runs the old copy
    // in full, start included, before it is torn down and rebuilt.
    ASSERT_TRUE(engine.loadScene(1));
    engine.step(kDt);
    EXPECT_EQ(j, (Journal{"second-scenery:start", "second-scenery:update", "second-scenery:late",
                          "second-scenery:disable", "second-scenery:destroy", "building Second",
                          "second-scenery:create", "second-scenery:enable"}));
}

struct BadLoad {
    const char* name;
    std::function<bool(Engine&)> load;
    const char* logged;
};

// Scenes already derives from the gtest base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time.
class UnknownScenes : public Scenes, public ::testing::WithParamInterface<BadLoad> {};

TEST_P(UnknownScenes, AreRefusedAndTheCurrentSceneStays) {
    engine.loadSceneNow("Second");
    EXPECT_FALSE(GetParam().load(engine));
    // A refused request must leave nothing pending. The step that follows gives a wrongly queued
    // load the chance to show itself.
    EXPECT_FALSE(engine.loadPending());
    EXPECT_TRUE(logged->contains(GetParam().logged)) << GetParam().logged;
    engine.step(kDt);
    EXPECT_EQ(engine.activeScene().name, "Second");
    EXPECT_NE(engine.find("Scenery"), nullptr);
}

// Index 3 lies in the gap between the registered 1 and 5, so being below the highest index is not
// enough. Names must match in case as well.
const BadLoad kBadLoads[] = {
    {"ByName", [](Engine& e) { return e.loadScene("Nowhere"); }, "no scene named \"Nowhere\""},
    {"ByIndex", [](Engine& e) { return e.loadScene(3); }, "no scene has build index 3"},
    {"NegativeIndex", [](Engine& e) { return e.loadScene(-1); }, "no scene has build index -1"},
    {"CaseMatters", [](Engine& e) { return e.loadScene("second"); }, "no scene named \"second\""},
};

INSTANTIATE_TEST_SUITE_P(Engine, UnknownScenes, ::testing::ValuesIn(kBadLoads),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Scenes, LastRequestOfAFrameWins) {
    engine.loadSceneNow("First");
    engine.loadScene("Second");
    // Replaces the pending request for Second, which is never built.
    engine.loadScene(5);
    engine.step(kDt);
    EXPECT_EQ(engine.activeScene().name, "Third");
    EXPECT_EQ(engine.activeScene().buildIndex, 5);
}

// The list is sorted by build index but has no gaps: position 2 holds index 5.
TEST_F(Scenes, RegistryListsScenesByBuildIndex) {
    auto all = engine.scenes();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "First");
    EXPECT_EQ(all[2].buildIndex, 5);
    EXPECT_TRUE(engine.hasScene("Third"));
}

// A system that adds another from inside its phase, and one a scene brings.
struct Recorder : System {
    Journal& j;
    std::string name;
    std::function<void(Engine&)> onSimulate;
    Recorder(Journal& journal, std::string n) : j(journal), name(std::move(n)) {}
    void simulate(Engine& e) override {
        j.push_back(name + ":simulate");
        // The callback is taken out of the member before it is called, so it runs once only and a
        // later simulate finds nothing to call.
        if (onSimulate) std::exchange(onSimulate, nullptr)(e);
    }
    void sceneBuilt(Engine&) override { j.push_back(name + ":built"); }
    void sceneLoaded(Engine&) override { j.push_back(name + ":loaded"); }
};

TEST_F(Scenes, SystemsAddedMidPhaseJoinNextFrame) {
    auto first = std::make_shared<Recorder>(j, "first");
    first->onSimulate = [this](Engine& e) {
        // Order -1 puts the new system ahead of the first one, yet it must not run in the phase
        // that is already under way; it leads from the next frame on.
        e.addSystem(std::make_shared<Recorder>(j, "late"), -1);
    };
    engine.addSystem(first);
    engine.step(kDt);
    EXPECT_EQ(j, (Journal{"first:simulate"}));
    j.clear();
    engine.step(kDt);
    EXPECT_EQ(j, (Journal{"late:simulate", "first:simulate"}));
}

// The system is added while its scene is being built, after the load has begun, and must still
// hear both calls of that load. No frame is stepped, so no simulate appears.
TEST_F(Scenes, SystemBroughtByASceneHearsItsOwnLoad) {
    engine.registerScene("WithSystem", 7, [this](Engine& e) {
        e.addSystem(std::make_shared<Recorder>(j, "brought"));
    });
    engine.loadSceneNow("WithSystem");
    EXPECT_EQ(j, (Journal{"brought:built", "brought:loaded"}));
}

// Systems made through systemOf: one each, in the list's order whatever the
// order they were first asked for in, a plain service taking no phase.
struct Late : Recorder {
    static constexpr int kSystemOrder = systemOrder::kRender;
    // systemOf puts the engine in front of the arguments for a constructor that takes it; Early
    // has no such parameter and gets the journal alone.
    Late(Engine&, Journal& journal) : Recorder(journal, "late") {}
};
struct Early : Recorder {
    static constexpr int kSystemOrder = systemOrder::kNavigation;
    using AlsoProvides = Recorder;
    explicit Early(Journal& journal) : Recorder(journal, "early") {}
};
struct PlainService {
    explicit PlainService(int v) : value(v) {}
    int value;
};

// Late is made first but must run second, because the order comes from kSystemOrder and not from
// the calls. Asking again returns the same object.
TEST_F(Scenes, SystemOfMakesOneOfEachAndRunsThemInTheListsOrder) {
    Late& late = systemOf<Late>(engine, j);
    Early& early = systemOf<Early>(engine, j);
    EXPECT_EQ(&systemOf<Late>(engine, j), &late);
    EXPECT_EQ(&systemOf<Early>(engine, j), &early);
    EXPECT_EQ(engine.service<Recorder>(), &early) << "provided under its second name too";
    EXPECT_EQ(systemOf<PlainService>(engine, 7).value, 7);
    EXPECT_EQ(systemOf<PlainService>(engine, 8).value, 7) << "arguments count only when it is made";
    engine.step(kDt);
    EXPECT_EQ(j, (Journal{"early:simulate", "late:simulate"}));
}

// Asks for an immediate load from its update: the frame must not change
// under it, so the load waits for the end of the frame.
class EagerLoader : public Component {
  public:
    bool fired = false;
    std::string sceneDuringFrame;

  protected:
    void update() override {
        if (fired) return;
        fired = true;
        engine().loadSceneNow("Second");
        // Read straight after the call, to show that the load has not happened yet.
        sceneDuringFrame = engine().activeScene().name;
    }
};

TEST_F(Scenes, LoadNowFromInsideAFrameWaitsForItsEnd) {
    engine.loadSceneNow("First");
    GameObject& holder = engine.createObject("Eager");
    // Without this the component would be destroyed with First, and the checks on eager below
    // would read freed memory.
    engine.dontDestroyOnLoad(holder);  // read after the load
    EagerLoader& eager = holder.addComponent<EagerLoader>();
    engine.step(kDt);
    EXPECT_TRUE(eager.fired);
    EXPECT_EQ(eager.sceneDuringFrame, "First");
    EXPECT_EQ(engine.activeScene().name, "Second");
    EXPECT_TRUE(logged->contains("cannot load at once from inside a frame"));
}

// --- finding ---------------------------------------------------------------

struct Marker : Component {};

// The members are initialised in the order they are declared, and each object needs the one above
// it as its parent, so they must not be reordered.
struct Finding : EngineFixture {
    GameObject& root = engine.createObject("Root");
    GameObject& panel = engine.createObject("Panel", &root.transform());
    GameObject& button = engine.createObject("Button", &panel.transform());
    Finding() {
        button.addComponent<Marker>();
        button.setTag("Player");
    }
};

TEST_F(Finding, ByNameAndByPath) {
    EXPECT_EQ(engine.find("Button"), &button);
    EXPECT_EQ(engine.find("Root/Panel/Button"), &button);
    // A bare name matches at any depth, but a name with slashes is followed from the top: Panel
    // has a parent, so the path fails.
    EXPECT_EQ(engine.find("Panel/Button"), nullptr) << "a path starts at a root";
    EXPECT_EQ(engine.find("Root/Nothing"), nullptr);
    EXPECT_EQ(engine.findWithTag("Player"), &button);
}

TEST_F(Finding, HiddenObjectsOnlyWhenAskedFor) {
    // Only Panel's own flag changes. Button is hidden through its parent, and searches must go by
    // that.
    panel.setActive(false);
    EXPECT_EQ(engine.find("Button"), nullptr);
    EXPECT_EQ(engine.find("Root/Panel/Button"), nullptr);
    EXPECT_EQ(engine.findIncludingInactive("Button"), &button);
    EXPECT_EQ(engine.findObjectOfType<Marker>(), nullptr);
    EXPECT_NE(engine.findObjectOfType<Marker>(true), nullptr);
    EXPECT_EQ(root.getComponentInChildren<Marker>(), nullptr);
    EXPECT_NE(root.getComponentInChildren<Marker>(true), nullptr);
}

TEST_F(Finding, ComponentsUpAndDownTheHierarchy) {
    root.addComponent<Marker>();
    // The search includes the object it starts from: one Marker on root and one on button.
    EXPECT_EQ(root.getComponentsInChildren<Marker>().size(), 2u);
    EXPECT_EQ(button.getComponentInParent<Marker>(), button.getComponent<Marker>());
    // Panel has no Marker of its own, so the search climbs to root; button above finds its own
    // first.
    EXPECT_EQ(panel.getComponentInParent<Marker>(), root.getComponent<Marker>());
    EXPECT_EQ(engine.findObjectsOfType<Marker>().size(), 2u);
}

TEST_F(Finding, ReparentingUnderAHiddenObjectDisables) {
    Journal& j = journal;
    GameObject& loose = engine.createObject("Loose");
    loose.addComponent<Probe>(j, "loose");
    panel.setActive(false);
    loose.transform().setParent(&panel.transform());
    EXPECT_FALSE(loose.activeInHierarchy());
    // No frame has run, so there is a disable without any start before it. Hiding does not destroy
    // the component.
    EXPECT_EQ(j, (Journal{"loose:create", "loose:enable", "loose:disable"}));
    loose.transform().setParent(nullptr);
    EXPECT_TRUE(loose.activeInHierarchy());
}

}  // namespace
}  // namespace tq::test
