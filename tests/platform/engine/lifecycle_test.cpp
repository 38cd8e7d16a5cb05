/*
 * Builds small scenes, steps the engine and compares the hook calls that Probe components write to
 * a journal with the expected list. The table kCases holds the plain sequences: a row's act does
 * the whole scenario and one test body runs it on a fresh engine. Tests after the table take what
 * needs more than a list, such as Refs turning null, ids and components made in the middle of an
 * update. Order matters throughout: a Batch holds back creation until it closes, and deferred
 * destruction waits for the next step.
 */
#include <gtest/gtest.h>

#include <functional>

#include "probe.h"

namespace tq::test {
namespace {

struct LifecycleCase {
    const char* name;
    // Builds and acts; every journal entry it causes is compared in order.
    std::function<void(Engine&, Journal&)> act;
    Journal expected;
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, RunsHooksInOrder) {
    Journal j;  // outlives the engine, whose shutdown still reports
    Engine engine;
    GetParam().act(engine, j);
    // Compared while the engine still lives, so the disable and destroy calls of its shutdown are
    // not part of the expected lists.
    EXPECT_EQ(j, GetParam().expected);
}

const LifecycleCase kCases[] = {
    {"ActiveObjectRunsFullCycle",
     [](Engine& e, Journal& j) {
         GameObject* o = nullptr;
         {
             Engine::Batch b(e);
             o = &e.createObject("A");
             o->addComponent<Probe>(j, "A");
             // Comes first in the journal because the batch holds back create and enable until its
             // scope ends.
             j.push_back("built");
         }
         e.step(1.0 / 60);
         e.destroy(o);
         e.step(1.0 / 60);
     },
     {"built", "A:create", "A:enable", "A:start", "A:update", "A:late", "A:update", "A:late",
      "A:disable", "A:destroy"}},
    {"InactiveObjectIsCreatedOnlyWhenFirstShown",
     [](Engine& e, Journal& j) {
         GameObject* o = nullptr;
         {
             Engine::Batch b(e);
             o = &e.createObject("B");
             o->setActive(false);
             o->addComponent<Probe>(j, "B");
         }
         // Runs a frame with the object hidden; that nothing stands before "show" in the expected
         // list proves no hook fired.
         e.step(1.0 / 60);
         j.push_back("show");
         o->setActive(true);
         e.step(1.0 / 60);
     },
     {"show", "B:create", "B:enable", "B:start", "B:update", "B:late"}},
    {"HideAndShowNeitherRecreatesNorRestarts",
     [](Engine& e, Journal& j) {
         GameObject& o = e.createObject("C");
         o.addComponent<Probe>(j, "C");
         e.step(1.0 / 60);
         o.setActive(false);
         e.step(1.0 / 60);
         o.setActive(true);
         e.step(1.0 / 60);
     },
     {"C:create", "C:enable", "C:start", "C:update", "C:late", "C:disable", "C:enable", "C:update",
      "C:late"}},
    {"DisabledComponentIsCreatedButNotEnabled",
     [](Engine& e, Journal& j) {
         Probe* p = nullptr;
         {
             Engine::Batch b(e);
             p = &e.createObject("D").addComponent<Probe>(j, "D");
             p->setEnabled(false);
         }
         e.step(1.0 / 60);
         // Create has run when the batch closed; start waits for the first frame in which the
         // component is enabled.
         p->setEnabled(true);
         e.step(1.0 / 60);
     },
     {"D:create", "D:enable", "D:start", "D:update", "D:late"}},
    {"ChildOfHiddenParentWaitsForParent",
     [](Engine& e, Journal& j) {
         GameObject* parent = nullptr;
         {
             Engine::Batch b(e);
             parent = &e.createObject("P");
             parent->setActive(false);
             parent->addComponent<Probe>(j, "P");
             e.createObject("K", &parent->transform()).addComponent<Probe>(j, "K");
         }
         e.step(1.0 / 60);
         // No step follows, so showing the parent must create and enable both at once, the parent
         // finished before the child.
         parent->setActive(true);
     },
     {"P:create", "P:enable", "K:create", "K:enable"}},
    {"HidingParentDisablesChildren",
     [](Engine& e, Journal& j) {
         GameObject& parent = e.createObject("P");
         parent.addComponent<Probe>(j, "P");
         e.createObject("K", &parent.transform()).addComponent<Probe>(j, "K");
         // Drops the create and enable entries, leaving only what hiding causes.
         j.clear();
         parent.setActive(false);
     },
     {"P:disable", "K:disable"}},
    {"NeverShownObjectIsDestroyedSilently",
     [](Engine& e, Journal& j) {
         GameObject& o = e.createObject("H");
         o.setActive(false);
         o.addComponent<Probe>(j, "H");
         // Never created, so there is nothing to disable or destroy and the journal stays empty.
         e.destroy(&o);
         e.step(1.0 / 60);
     },
     {}},
    {"PhaseOrderFollowsCreationOrder",
     [](Engine& e, Journal& j) {
         {
             Engine::Batch b(e);
             e.createObject("X").addComponent<Probe>(j, "X");
             e.createObject("Y").addComponent<Probe>(j, "Y");
         }
         j.clear();
         // Each phase runs over both objects before the next begins: Y starts before X gets its
         // first update.
         e.step(1.0 / 60);
     },
     {"X:start", "Y:start", "X:update", "Y:update", "X:late", "Y:late"}},
    {"ComponentAddedOutsideBatchLivesAtOnce",
     [](Engine& e, Journal& j) {
         e.createObject("Z").addComponent<Probe>(j, "Z");
         // Its place after create and enable shows that both ran inside addComponent.
         j.push_back("added");
     },
     {"Z:create", "Z:enable", "added"}},
    {"DestroyWaitsForTheEndOfTheFrame",
     [](Engine& e, Journal& j) {
         GameObject& o = e.createObject("W");
         o.addComponent<Probe>(j, "W");
         e.step(1.0 / 60);
         j.clear();
         e.destroy(&o);
         j.push_back("asked");
         e.step(1.0 / 60);
     },
     {"asked", "W:update", "W:late", "W:disable", "W:destroy"}},
};

INSTANTIATE_TEST_SUITE_P(Engine, Lifecycle, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A builder wires fields after adding a component; onCreate must see them.
class NeedsTarget : public Component {
  public:
    Ref<GameObject> target;
    bool sawTarget = false;

  protected:
    void onCreate() override { sawTarget = target.get() != nullptr; }
};

TEST(LifecycleBatch, CreateRunsAfterTheBuilderWiredFields) {
    Engine e;
    NeedsTarget* c = nullptr;
    {
        Engine::Batch b(e);
        c = &e.createObject("Owner").addComponent<NeedsTarget>();
        // Set after addComponent has returned. Without the batch onCreate would have run by then
        // and seen a null target.
        c->target = &e.createObject("Target");
    }
    EXPECT_TRUE(c->sawTarget);
}

TEST(LifecycleDestroy, RefsGoNullOnceTheObjectIsGone) {
    Journal j;
    Engine e;
    GameObject& parent = e.createObject("P");
    GameObject& child = e.createObject("K", &parent.transform());
    Ref<GameObject> pr(&parent), kr(&child);
    Ref<Probe> probe(&child.addComponent<Probe>(j, "K"));
    // Only the parent is named, but the child and its component go with it, as the Refs show after
    // the step.
    e.destroy(&parent);
    EXPECT_TRUE(pr && kr && probe) << "destroy is deferred to the end of the frame";
    EXPECT_EQ(e.find("P"), nullptr) << "an object on its way out is not found";
    e.step(1.0 / 60);
    EXPECT_FALSE(pr);
    EXPECT_FALSE(kr);
    EXPECT_FALSE(probe);
    EXPECT_EQ(e.componentCount(), 0u);
}

TEST(LifecycleDestroy, DestroyingOneComponentKeepsTheObject) {
    Journal j;
    Engine e;
    GameObject& o = e.createObject("O");
    Probe& a = o.addComponent<Probe>(j, "a");
    o.addComponent<Probe>(j, "b");
    e.destroy(&a);
    e.step(1.0 / 60);
    ASSERT_EQ(o.getComponents<Probe>().size(), 1u);
    EXPECT_NE(std::find(j.begin(), j.end(), "a:destroy"), j.end());
    EXPECT_EQ(std::find(j.begin(), j.end(), "b:destroy"), j.end());
}

TEST(LifecycleDestroy, RefsCompareWithPointersOfEitherConstness) {
    Engine e;
    GameObject& o = e.createObject("O");
    GameObject& other = e.createObject("Other");
    Ref<GameObject> r(&o);
    const GameObject* constPtr = &o;
    EXPECT_TRUE(r == &o);
    EXPECT_TRUE(r == constPtr);
    EXPECT_FALSE(r == &other);
    EXPECT_FALSE(r == nullptr);
    EXPECT_TRUE(r == Ref<GameObject>(&o));
    e.destroy(&o);
    e.step(1.0 / 60);
    // A Ref to a destroyed object equals null, though it was made from a valid pointer.
    EXPECT_TRUE(r == nullptr);
}

TEST(LifecycleDestroy, DestroyImmediateRunsTheHooksNowAndHidesTheObjectAtOnce) {
    Journal j;
    Engine e;
    GameObject& parent = e.createObject("P");
    GameObject& child = e.createObject("K", &parent.transform());
    child.addComponent<Probe>(j, "K");
    j.clear();
    e.destroyImmediate(&parent);
    // The hooks have run without a step, on the child although only the parent was named.
    EXPECT_EQ(j, (Journal{"K:disable", "K:destroy"}));
    EXPECT_EQ(e.find("P"), nullptr);
    EXPECT_EQ(e.findIncludingInactive("P/K"), nullptr);
    EXPECT_EQ(e.componentCount(), 0u);
    e.destroyImmediate(&parent);  // a second call finds nothing left to do
    e.step(1.0 / 60);
    EXPECT_EQ(j, (Journal{"K:disable", "K:destroy"}));
}

TEST(ObjectIds, InstanceIdsAreUniqueAndNeverReused) {
    Engine e;
    GameObject& a = e.createObject("A");
    Component& c = a.addComponent<Component>();
    EXPECT_GT(a.instanceId(), 0);
    EXPECT_NE(a.instanceId(), c.instanceId());
    // Copied now, as a is a dangling reference once the object has been destroyed.
    const std::int32_t id = a.instanceId();
    e.destroy(&a);
    e.step(1.0 / 60);
    GameObject& b = e.createObject("B");
    // The freed slots go to the next objects; the ids do not.
    EXPECT_NE(b.instanceId(), id);
    // Asks for more than a difference: the later object must have the larger id.
    EXPECT_GT(b.instanceId(), id);
}

// Spawns a probe from its update: the newcomer starts next frame.
class Spawner : public Component {
  public:
    explicit Spawner(Journal& j) : j_(j) {}

  protected:
    void update() override {
        // The new probe lives at once, since no batch is open, but the engine is already in its
        // update phase. The flag limits this to one probe, so the second frame adds no further
        // newcomer.
        if (!spawned_) engine().createObject("N").addComponent<Probe>(j_, "N");
        spawned_ = true;
    }

  private:
    Journal& j_;
    bool spawned_ = false;
};

TEST(LifecycleFrame, ComponentCreatedDuringUpdateStartsNextFrame) {
    Journal j;
    Engine e;
    e.createObject("S").addComponent<Spawner>(j);
    e.step(1.0 / 60);
    // Even late is missing, although that phase was still to come when the probe was made.
    EXPECT_EQ(j, (Journal{"N:create", "N:enable"}));
    e.step(1.0 / 60);
    EXPECT_EQ(j, (Journal{"N:create", "N:enable", "N:start", "N:update", "N:late"}));
}

TEST(LifecycleShutdown, EngineDestructorDisablesAndDestroysEverything) {
    Journal j;
    {
        Engine e;
        e.createObject("A").addComponent<Probe>(j, "A");
        e.dontDestroyOnLoad(e.createObject("Kept"));
        e.findIncludingInactive("Kept")->addComponent<Probe>(j, "Kept");
        j.clear();
    }
    // Read after the engine's scope has ended. Each object is disabled and destroyed before the
    // next, and the one marked with dontDestroyOnLoad is no exception.
    EXPECT_EQ(j, (Journal{"A:disable", "A:destroy", "Kept:disable", "Kept:destroy"}));
}

}  // namespace
}  // namespace tq::test
