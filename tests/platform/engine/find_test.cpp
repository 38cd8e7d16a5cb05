// Finds by type, name and tag answer what a plain walk over every object
// answers, on random scenes changing within a frame; and what they answer
// for hidden, disabled and dying objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "probe.h"

namespace tq::test {
namespace {

// Base, Derived and Leaf form a chain, Mixed joins Base from the side and Other stands apart. So a
// find for Base must accept all of them but Other, while one for Derived takes only Derived and
// Leaf.
struct Base : Component {};
struct Derived : Base {};
struct Other : Component {};
// An interface first in the layout: its Component part sits at an offset.
struct Marker {
    virtual ~Marker() = default;
    int mark = 0;
};
// Casting between Component and Marker moves the address here, so a find that only reinterprets
// the pointer would differ from the dynamic_cast result.
struct Mixed : Marker, Base {};
struct Leaf : Derived {};

// --- the plain walks the indexes must agree with ----------------------------

template <class T>
T* firstOrNull(const std::vector<T*>& v) {
    return v.empty() ? nullptr : v.front();
}

// The filter shared by the engine-wide walks. An object waiting to be destroyed is left out even
// when inactive ones are asked for. Whether a component is enabled plays no part, so a disabled
// one on a shown object still counts.
bool seen(const GameObject& o, bool includeInactive) {
    return !o.destroyPending() && (includeInactive || o.activeInHierarchy());
}

// RTTI itself, not the engine's remembered answers, is the reference.
template <class T>
std::vector<T*> castAll(const GameObject& o) {
    // Matches keep the order of the component list, and the checks compare whole vectors, so a
    // find that returns the right components in another order fails too.
    std::vector<T*> out;
    for (const auto& c : o.components())
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
std::vector<T*> scanAll(const Engine& e, bool includeInactive) {
    std::vector<T*> out;
    for (const auto& o : e.objects())
        if (seen(*o, includeInactive))
            for (T* t : castAll<T>(*o)) out.push_back(t);
    return out;
}

// Walks depth first, the object before its children, and appends to out without clearing it.
// Without includeInactive an inactive object ends its whole branch, since nothing below it can be
// active in the hierarchy. Pending destruction of an object is not asked about here; castAll drops
// destroyed components one by one.
template <class T>
void castInChildren(const GameObject& o, bool includeInactive, std::vector<T*>& out) {
    if (!includeInactive && !o.activeInHierarchy()) return;
    for (T* t : castAll<T>(o)) out.push_back(t);
    for (const Transform* ch : o.transform().children())
        castInChildren(ch->gameObject(), includeInactive, out);
}

// The climb starts at the object itself, so its own component wins over one on an ancestor. There
// is no activity filter: a hidden ancestor answers as well.
template <class T>
T* castInParent(const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (T* c = firstOrNull(castAll<T>(t->gameObject()))) return c;
    return nullptr;
}

// An object's own finds by type against dynamic_cast over its components.
template <class T>
void expectObjectFinds(const GameObject& o, const char* type) {
    SCOPED_TRACE(std::string(type) + " on \"" + o.name() + "\"");
    EXPECT_EQ(o.getComponent<T>(), firstOrNull(castAll<T>(o)));
    EXPECT_EQ(o.getComponents<T>(), castAll<T>(o));
    EXPECT_EQ(o.getComponentInParent<T>(), castInParent<T>(o));
    for (bool inactive : {false, true}) {
        std::vector<T*> below;
        castInChildren(o, inactive, below);
        EXPECT_EQ(o.getComponentsInChildren<T>(inactive), below);
        EXPECT_EQ(o.getComponentInChildren<T>(inactive), firstOrNull(below));
    }
}

// Takes a bare name or a path. A bare name matches an object at any depth, the first in engine
// order. A path starts at a root: for "Hidden/Child" the slash is at 6, so the root must be called
// "Hidden" and "Child" is looked up below it. No match gives null.
GameObject* scanFind(const Engine& e, std::string_view path, bool includeInactive) {
    auto slash = path.find('/');
    if (slash == std::string_view::npos) {
        for (const auto& o : e.objects())
            if (seen(*o, includeInactive) && o->name() == path) return o.get();
        return nullptr;
    }
    for (const auto& o : e.objects()) {
        if (o->transform().parent() || o->name() != path.substr(0, slash)) continue;
        // The rest of the path is resolved by Transform::find itself, so this walk tests the
        // choice of root and the filter rather than that lookup.
        Transform* t = o->transform().find(path.substr(slash + 1));
        // Roots may share a name, so a missing or unseen target moves on to the next root instead
        // of ending the search. The filter is applied to the target, not to the root.
        if (t && seen(t->gameObject(), includeInactive)) return &t->gameObject();
    }
    return nullptr;
}

std::vector<GameObject*> scanTag(const Engine& e, std::string_view tag) {
    std::vector<GameObject*> out;
    for (const auto& o : e.objects())
        if (seen(*o, false) && o->compareTag(tag)) out.push_back(o.get());
    return out;
}

template <class T>
T* firstOr(const std::vector<T*>& v) {
    return v.empty() ? nullptr : v.front();
}

// Four names for many objects make duplicates common, which is where the order of answers matters.
// None contains a slash, so joining two gives a path of exactly two parts. The random ranges 0 to
// 3 below must follow the length of this list.
const char* const kNames[] = {"Deer", "Pine", "Rock", "NPC Manager"};
const char* const kTags[] = {"Untagged", "Player", "MainCamera"};

// --- random scenes -------------------------------------------------------

class Shuffler : public Component {
  public:
    std::function<void()> work;

  protected:
    void update() override {
        if (work) work();
    }
};

struct Op {
    const char* name;
    int weight;
    std::function<void(Engine&, Random&, std::vector<Ref<GameObject>>&)> run;
};

// Refs to objects already gone are erased from the caller's pool first, so a result is null only
// when nothing is left. It may still be waiting for destruction, which callers that build on it
// must check.
GameObject* pick(Random& r, std::vector<Ref<GameObject>>& pool) {
    std::erase_if(pool, [](const Ref<GameObject>& o) { return !o; });
    if (pool.empty()) return nullptr;
    return pool[static_cast<std::size_t>(r.range(0, static_cast<int>(pool.size()) - 1))];
}

template <class T>
void addTo(GameObject& o) {
    o.addComponent<T>();
}

const std::vector<Op>& operations() {
    static const std::vector<Op> ops = {
        {"create", 6,
         [](Engine& e, Random& r, auto& pool) {
             GameObject* parent = r.value() < 0.5f ? pick(r, pool) : nullptr;
             // A dying parent is dropped and the new object becomes a root, so it is not destroyed
             // along with that parent.
             if (parent && parent->destroyPending()) parent = nullptr;
             GameObject& o =
                 e.createObject(kNames[r.range(0, 3)], parent ? &parent->transform() : nullptr);
             o.setTag(kTags[r.range(0, 2)]);
             if (r.value() < 0.3f) o.setActive(false);
             pool.emplace_back(&o);
         }},
        {"add component", 8,
         [](Engine&, Random& r, auto& pool) {
             GameObject* o = pick(r, pool);
             if (!o || o->destroyPending()) return;
             switch (r.range(0, 4)) {
                 case 0:
                     addTo<Base>(*o);
                     break;
                 case 1:
                     addTo<Derived>(*o);
                     break;
                 case 2:
                     addTo<Other>(*o);
                     break;
                 case 3:
                     addTo<Mixed>(*o);
                     break;
                 default:
                     addTo<Leaf>(*o);
                     break;
             }
         }},
        {"hide", 3,
         [](Engine&, Random& r, auto& pool) {
             // Dying objects are not skipped in this operation, nor in show, rename and retag, so
             // the finds must keep leaving them out even when their state changes.
             if (GameObject* o = pick(r, pool)) o->setActive(false);
         }},
        {"show", 3,
         [](Engine&, Random& r, auto& pool) {
             if (GameObject* o = pick(r, pool)) o->setActive(true);
         }},
        {"disable component", 2,
         [](Engine&, Random& r, auto& pool) {
             GameObject* o = pick(r, pool);
             if (o && !o->components().empty()) o->components().back()->setEnabled(false);
         }},
        {"destroy object", 2, [](Engine& e, Random& r, auto& pool) { e.destroy(pick(r, pool)); }},
        {"destroy component", 2,
         [](Engine& e, Random& r, auto& pool) {
             GameObject* o = pick(r, pool);
             // Taking the first component, where disabling takes the last, forces a find for one
             // component to move on to the next match.
             if (o && !o->components().empty()) e.destroy(o->components().front().get());
         }},
        {"rename", 2,
         [](Engine&, Random& r, auto& pool) {
             if (GameObject* o = pick(r, pool)) o->setName(kNames[r.range(0, 3)]);
         }},
        {"retag", 2,
         [](Engine&, Random& r, auto& pool) {
             if (GameObject* o = pick(r, pool)) o->setTag(kTags[r.range(0, 2)]);
         }},
        {"reparent", 2,
         [](Engine&, Random& r, auto& pool) {
             GameObject* o = pick(r, pool);
             GameObject* p = pick(r, pool);
             // A parent below the object would close a loop, which setParent treats as misuse and
             // asserts on in debug builds.
             if (!o || !p || o == p || p->transform().isChildOf(o->transform())) return;
             o->transform().setParent(r.value() < 0.3f ? nullptr : &p->transform());
         }},
    };
    return ops;
}

// Every find against its walk; `where` names the step that broke it.
void expectSameAsScan(const Engine& e, const std::string& where) {
    SCOPED_TRACE(where);
    for (bool inactive : {false, true}) {
        EXPECT_EQ(e.findObjectsOfType<Base>(inactive), scanAll<Base>(e, inactive));
        EXPECT_EQ(e.findObjectsOfType<Derived>(inactive), scanAll<Derived>(e, inactive));
        EXPECT_EQ(e.findObjectsOfType<Other>(inactive), scanAll<Other>(e, inactive));
        EXPECT_EQ(e.findObjectsOfType<Leaf>(inactive), scanAll<Leaf>(e, inactive));
        EXPECT_EQ(e.findObjectsOfType<Component>(inactive), scanAll<Component>(e, inactive));
        EXPECT_EQ(e.findObjectOfType<Base>(inactive), firstOr(scanAll<Base>(e, inactive)));
        EXPECT_EQ(e.findObjectOfType<Mixed>(inactive), firstOr(scanAll<Mixed>(e, inactive)));
        EXPECT_EQ(e.findObjectsOfType<Marker>(inactive), scanAll<Marker>(e, inactive));
    }
    for (const char* n : kNames) {
        EXPECT_EQ(e.find(n), scanFind(e, n, false)) << n;
        EXPECT_EQ(e.findIncludingInactive(n), scanFind(e, n, true)) << n;
        for (const char* m : kNames) {
            const std::string path = std::string(n) + "/" + m;
            EXPECT_EQ(e.find(path), scanFind(e, path, false)) << path;
            EXPECT_EQ(e.findIncludingInactive(path), scanFind(e, path, true)) << path;
        }
    }
    for (const char* t : kTags) {
        EXPECT_EQ(e.findGameObjectsWithTag(t), scanTag(e, t)) << t;
        EXPECT_EQ(e.findWithTag(t), firstOr(scanTag(e, t))) << t;
    }
    for (const auto& o : e.objects()) {
        if (o->destroyPending()) continue;
        expectObjectFinds<Component>(*o, "Component");
        expectObjectFinds<Base>(*o, "Base");
        expectObjectFinds<Derived>(*o, "Derived");
        expectObjectFinds<Leaf>(*o, "Leaf");
        expectObjectFinds<Other>(*o, "Other");
        expectObjectFinds<Mixed>(*o, "Mixed");
        expectObjectFinds<Marker>(*o, "Marker");
        expectObjectFinds<const Base>(*o, "const Base");
    }
}

class FindsOnRandomScenes : public EngineFixture, public ::testing::WithParamInterface<int> {};

TEST_P(FindsOnRandomScenes, AnswerWhatAPlainScanAnswers) {
    Random r(static_cast<std::uint64_t>(GetParam()));
    std::vector<Ref<GameObject>> pool;
    const auto& ops = operations();
    int total = 0;
    for (const Op& op : ops) total += op.weight;
    auto oneOp = [&](int step) {
        int w = r.range(0, total - 1);
        for (const Op& op : ops) {
            // Draws by weight: the weights add up to 32, so w starts in 0..31 and each weight is
            // taken off until it goes below zero. From 7, create leaves 1 and add component leaves
            // -7, so add component runs; 0 to 5 would have chosen create.
            if ((w -= op.weight) >= 0) continue;
            op.run(engine, r, pool);
            // The loop over the batch does not stop on failure, so this return keeps its later
            // steps from reporting the same difference again.
            if (::testing::Test::HasFailure()) return;
            expectSameAsScan(engine, "step " + std::to_string(step) + ": " + op.name);
            return;
        }
    };
    // A scene built in a batch (nothing created yet), then frames in which
    // the shuffler changes it from its update, destroys pending until the end.
    {
        Engine::Batch batch(engine);
        for (int i = 0; i < 40; ++i) oneOp(i);
    }
    expectSameAsScan(engine, "after the batch");
    // The shuffler's object is never put in the pool, so no operation can hide or destroy it while
    // its own update is running.
    Shuffler& s = engine.createObject("Shuffler").addComponent<Shuffler>();
    int step = 100;
    // The lambda refers to step and oneOp, locals of this body, so no frame may run after they are
    // gone. Steps count on from 100 over all frames, which sets them apart from the batch's 0 to
    // 39 in a trace.
    s.work = [&] {
        for (int i = 0; i < 60 && !::testing::Test::HasFailure(); ++i) oneOp(step++);
    };
    for (int f = 0; f < 8 && !HasFailure(); ++f) {
        engine.step(kDt);
        // By now the frame's destroyed objects have been released, so this compares the lists
        // after removal, while the checks inside the update saw them still pending.
        expectSameAsScan(engine, "after frame " + std::to_string(f));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FindsOnRandomScenes, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8));

// --- what the finds see ----------------------------------------------------

struct FindRules : EngineFixture {};

// An object's finds by type: the first in creation order that is-a T, base
// classes, interfaces beside the hierarchy at an offset, and what is left
// once one goes. A second object of the same types gets the same answers
// from what the first taught.
TEST_F(FindRules, OneObjectsComponentsByType) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first object" : "second object, same types");
        GameObject& o = engine.createObject("Herd");
        Base& base = o.addComponent<Base>();
        Leaf& leaf = o.addComponent<Leaf>();
        Mixed& mixed = o.addComponent<Mixed>();
        Other& other = o.addComponent<Other>();

        EXPECT_EQ(o.getComponent<Derived>(), &leaf);  // Base, asked first, is no Derived
        EXPECT_EQ(o.getComponent<Base>(), &base);
        EXPECT_EQ(o.getComponents<Base>(), (std::vector<Base*>{&base, &leaf, &mixed}));
        EXPECT_EQ(o.getComponent<Other>(), &other);
        EXPECT_EQ(o.getComponent<Mixed>(), &mixed);
        Marker* mark = o.getComponent<Marker>();
        EXPECT_EQ(mark, static_cast<Marker*>(&mixed));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->mark, 0);
        EXPECT_EQ(o.getComponent<Component>(), &base);

        engine.destroy(&base);
        engine.step(kDt);
        EXPECT_EQ(o.getComponent<Base>(), &leaf);
        EXPECT_EQ(o.getComponents<Derived>(), (std::vector<Derived*>{&leaf}));
        engine.destroy(&leaf);
        engine.step(kDt);
        EXPECT_EQ(o.getComponent<Base>(), static_cast<Base*>(&mixed));
        // Mixed is a Base but no Derived, so with leaf gone nothing matches.
        EXPECT_EQ(o.getComponent<Derived>(), nullptr);
        EXPECT_EQ(o.getComponent<Leaf>(), nullptr);
    }
}

TEST_F(FindRules, HiddenDisabledAndDyingObjects) {
    GameObject& hidden = engine.createObject("Hidden");
    hidden.setActive(false);
    Base& inHidden = hidden.addComponent<Base>();  // never created: the object never showed
    GameObject& shown = engine.createObject("Shown");
    Derived& disabled = shown.addComponent<Derived>();
    disabled.setEnabled(false);
    // Active itself but under a hidden parent, which is enough to keep it out of the finds for
    // shown objects.
    GameObject& child = engine.createObject("Child", &hidden.transform());
    Base& underHidden = child.addComponent<Base>();

    // Hidden objects (or under a hidden parent) only when asked for; a
    // disabled component on a shown object always.
    EXPECT_EQ(engine.findObjectOfType<Base>(), &disabled);
    EXPECT_EQ(engine.findObjectOfType<Base>(true), &inHidden);
    EXPECT_EQ(engine.findObjectsOfType<Base>(true),
              (std::vector<Base*>{&inHidden, &disabled, &underHidden}));
    EXPECT_EQ(engine.find("Child"), nullptr);
    EXPECT_EQ(engine.findIncludingInactive("Hidden/Child"), &child);

    // Shown again: found in creation order, not in the order shown.
    hidden.setActive(true);
    EXPECT_EQ(engine.findObjectsOfType<Base>(),
              (std::vector<Base*>{&inHidden, &disabled, &underHidden}));

    // A component added later to an older object sorts with that object.
    Leaf& late = hidden.addComponent<Leaf>();
    EXPECT_EQ(engine.findObjectsOfType<Base>(),
              (std::vector<Base*>{&inHidden, &late, &disabled, &underHidden}));

    // Destroyed: gone at once from every find, though it lives to the frame's end.
    engine.destroy(&hidden);
    // Only hidden was destroyed, yet underHidden is gone too: a child goes with its parent, and
    // asking for inactive objects does not bring either back.
    EXPECT_EQ(engine.findObjectsOfType<Base>(true), (std::vector<Base*>{&disabled}));
    EXPECT_EQ(engine.findIncludingInactive("Hidden"), nullptr);
    EXPECT_EQ(engine.findIncludingInactive("Child"), nullptr);

    // A renamed or retagged object is found by its new name and tag only.
    shown.setName("Renamed");
    shown.setTag("Player");
    EXPECT_EQ(engine.find("Shown"), nullptr);
    EXPECT_EQ(engine.find("Renamed"), &shown);
    EXPECT_EQ(engine.findWithTag("Player"), &shown);
    // By now hidden and child are dying and shown has a new tag, so no object is left for this
    // one.
    EXPECT_TRUE(engine.findGameObjectsWithTag("Untagged").empty());
}

}  // namespace
}  // namespace tq::test
