/*
 * Owns the scene objects and carries them from creation through lifecycle hooks to destruction,
 * one step() per frame. Changes of activity reach applyLifecycle() directly, or wait in the dirty
 * list while a batch is open and run when the outermost one closes. destroy() only marks and
 * queues; the teardown comes at the end of the frame, where destroyNow() retires components and
 * sweep() frees the objects. Lists that hooks may be walking get holes instead of shrinking, and
 * compact() closes those of the component list later. Name, tag and type indexes stay sorted by
 * object serial, so lookups answer in creation order.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <cassert>

namespace tq {

namespace {
constexpr double kTimeSlack = 1e-7;  // as for sequences: 90 frames of 1/60 s make 1.5 s

// Lists an object before its descendants. activeChanged() depends on this order, as a child's
// state is worked out from its parent's.
void preOrder(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform().children()) preOrder(c->gameObject(), out);
}
}  // namespace

Engine::Engine(std::uint64_t seed) : random_(seed) {
    ownStore_ = std::make_unique<MemoryStore>();
    store_ = ownStore_.get();
}

Engine::~Engine() {
    shuttingDown_ = true;
    pendingLoad_ = -1;
    // A dying component may still create objects; they go too.
    for (int pass = 0; pass < 4 && !objects_.empty(); ++pass) {
        // roots() returns a separate list, so objects created by hooks meanwhile wait for the next
        // pass. The limit of four passes ends the loop even if every onDestroy creates another
        // object.
        for (GameObject* r : roots()) destroyNow(*r);
        sweep();
    }
    scheduler_.stopEverything();
    scheduler_.collect();
    compact();
}

// A null store brings back the engine's own in-memory one, so store_ always points at something.
void Engine::setStore(ProgressStore* store) { store_ = store ? store : ownStore_.get(); }

void Engine::addSystem(std::shared_ptr<System> system, int order) {
    systems_.emplace_back(order, std::move(system));
    // Lower orders run first, and the stable sort keeps equal orders as they were added: with 0
    // and 10 present, another 0 lands between them.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void Engine::removeSystem(const System* system) {
    std::erase_if(systems_, [&](const auto& s) { return s.second.get() == system; });
}

// --- objects ----------------------------------------------------------------

GameObject& Engine::createObject(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name), nextSerial_++));
    GameObject& o = *objects_.back();
    ++structureVersion_;
    byName_[o.name_].entries.push_back({o.serial_, &o});  // the newest serial goes last
    untagged_->entries.push_back({o.serial_, &o});
    if (parent) {
        // Created under its parent: the local pose starts at identity.
        o.transform().setParent(parent, false);
    }
    // Under a hidden parent the object starts hidden even though its own flag is on.
    o.activeInHierarchy_ = o.activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    return o;
}

void Engine::destroy(GameObject* object) {
    if (!object || object->destroyPending_) return;
    ++structureVersion_;
    std::vector<GameObject*> sub;
    preOrder(*object, sub);
    // The whole subtree is marked now, so find() passes over it for the rest of the frame, while
    // the objects stay valid until processDestroys().
    for (GameObject* o : sub) o->destroyPending_ = true;
    destroyQueue_.emplace_back(object);
}

void Engine::destroyImmediate(GameObject* object) {
    if (object) destroyNow(*object);
}

void Engine::destroy(Component* component) {
    if (!component || component->destroyed_) return;
    componentDestroyQueue_.emplace_back(component);
}

void Engine::dontDestroyOnLoad(GameObject& object) {
    // The mark goes on the root because performLoad() looks at roots alone; keeping a child
    // therefore keeps its whole tree.
    object.transform().root().gameObject().keptAlive_ = true;
}

std::vector<GameObject*> Engine::roots() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (!o->transform().parent()) out.push_back(o.get());
    return out;
}

GameObject* Engine::findImpl(std::string_view path, bool includeInactive) const {
    auto visibleObject = [&](const GameObject& o) {
        return !o.destroyPending_ && (includeInactive || o.activeInHierarchy_);
    };
    // Without a slash the entire text is a name, and the oldest match wins. With one, the first
    // part must name a root and the rest is looked up below it: "A/B/C" takes each root "A" in
    // turn and asks it for "B/C". Only the object found has to pass the visibility test.
    auto slash = path.find('/');
    auto named = byName_.find(std::string(path.substr(0, slash)));
    if (named == byName_.end()) return nullptr;
    if (slash == std::string_view::npos) {
        for (const Named& n : named->second.entries)
            if (n.object && visibleObject(*n.object)) return n.object;
        return nullptr;
    }
    for (const Named& n : named->second.entries) {
        GameObject* o = n.object;
        if (!o || o->transform().parent()) continue;
        Transform* t = o->transform().find(path.substr(slash + 1));
        if (t && visibleObject(t->gameObject())) return &t->gameObject();
    }
    return nullptr;
}

GameObject* Engine::find(std::string_view nameOrPath) const { return findImpl(nameOrPath, false); }

GameObject* Engine::findIncludingInactive(std::string_view nameOrPath) const {
    return findImpl(nameOrPath, true);
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return nullptr;
    for (const Named& n : it->second.entries)
        if (n.object && !n.object->destroyPending_ && n.object->activeInHierarchy_) return n.object;
    return nullptr;
}

std::vector<GameObject*> Engine::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return out;
    for (const Named& n : it->second.entries)
        if (n.object && !n.object->destroyPending_ && n.object->activeInHierarchy_)
            out.push_back(n.object);
    return out;
}

// --- indexes ----------------------------------------------------------------

namespace {
constexpr std::string_view kUntagged = "Untagged";  // a new object's tag

// Orders by object serial first, then by attach order: (3, 9) comes before (5, 2), and (5, 2)
// before (5, 4).
bool entryBefore(std::uint64_t object, std::uint64_t order, std::uint64_t o2, std::uint64_t r2) {
    return object < o2 || (object == o2 && order < r2);
}
}  // namespace

const Engine::TypeList& Engine::typeList(std::uint32_t type, CastFn cast) const {
    if (type < typeLists_.size() && typeLists_[type]) return *typeLists_[type];
    // First ask for this type: one scan fills its list, and every concrete
    // type's set of lists is worked out again as its components come.
    auto list = std::make_unique<TypeList>();
    // The cast is kept with the list, since listsMatching() uses it to test components added
    // later.
    list->cast = cast;
    for (const auto& o : objects_)
        for (const auto& c : o->components_)
            if (!c->destroyed_)
                if (void* as = cast(c.get()))
                    list->entries.push_back({o->serial_, c->order_, c.get(), as});
    // The new list may match types whose answers are already cached, so those answers are all
    // dropped; otherwise their later components would be missing from it.
    matchingKnown_.assign(matchingKnown_.size(), false);
    if (type >= typeLists_.size()) typeLists_.resize(type + 1);
    typeLists_[type] = std::move(list);
    typeListOrder_.push_back(typeLists_[type].get());
    return *typeLists_[type];
}

const std::vector<Engine::TypeList*>& Engine::listsMatching(Component& c) const {
    const std::uint32_t type = c.typeId_;
    std::vector<TypeList*>* lists = &matchingScratch_;
    // Type 0 is not cached: its answer goes into the shared scratch vector and is worked out on
    // each call. The returned reference should be used up before the next call, which may
    // overwrite the scratch or move the cached vectors.
    if (type != 0) {
        if (type >= matching_.size()) {
            matching_.resize(type + 1);
            matchingKnown_.resize(type + 1, false);
        }
        if (matchingKnown_[type]) return matching_[type];
        lists = &matching_[type];
        matchingKnown_[type] = true;
    }
    lists->clear();
    for (TypeList* list : typeListOrder_)
        if (list->cast(&c)) lists->push_back(list);
    return *lists;
}

void Engine::indexComponent(Component& c) {
    ++structureVersion_;
    c.order_ = nextComponentOrder_++;
    const std::uint64_t object = c.owner_->serial_;
    for (TypeList* list : listsMatching(c)) {
        TypeEntry e{object, c.order_, &c, list->cast(&c)};
        auto& v = list->entries;
        // Usually the component belongs to the newest object and goes last. If the list ends at
        // object 7, order 20, a component with order 21 on object 4 fails this test and is
        // inserted before object 7's entries.
        if (v.empty() || entryBefore(v.back().object, v.back().order, object, c.order_)) {
            v.push_back(e);
            continue;
        }
        // A component added to an older object goes among that object's.
        auto at =
            std::upper_bound(v.begin(), v.end(), e, [](const TypeEntry& a, const TypeEntry& b) {
                return entryBefore(a.object, a.order, b.object, b.order);
            });
        v.insert(at, e);
    }
}

void Engine::unindexComponent(Component& c) {
    ++structureVersion_;
    const std::uint64_t object = c.owner_->serial_;
    for (TypeList* list : listsMatching(c)) {
        auto& v = list->entries;
        // The search compares only serial and order, so the two pointers can be null. A hole has
        // kept its key, which is why the component is checked after the search.
        TypeEntry key{object, c.order_, nullptr, nullptr};
        auto at =
            std::lower_bound(v.begin(), v.end(), key, [](const TypeEntry& a, const TypeEntry& b) {
                return entryBefore(a.object, a.order, b.object, b.order);
            });
        if (at == v.end() || at->component != &c) continue;
        at->component = nullptr;
        at->as = nullptr;
        // Holes keep the keys sorted; they go once they are half the list.
        if (++list->holes > 32 && list->holes * 2 > v.size()) {
            // With 33 holes, a list of 65 entries is squeezed (66 > 65) while one of 66 waits for
            // another hole. The minimum keeps short lists from being rebuilt again and again.
            std::erase_if(v, [](const TypeEntry& e) { return !e.component; });
            list->holes = 0;
        }
    }
}

void Engine::indexObject(ObjectIndex& index, const std::string& key, GameObject& o) {
    auto& v = index[key].entries;
    // Mostly the newest object (named or tagged as it is made): it goes last.
    if (v.empty() || v.back().serial < o.serial_) {
        v.push_back({o.serial_, &o});
        return;
    }
    // Renaming an object from A to B and back leaves a hole with its own serial in A's list.
    // upper_bound places the live entry after such holes, where unlist() looks for it.
    auto at = std::upper_bound(v.begin(), v.end(), o.serial_,
                               [](std::uint64_t s, const Named& n) { return s < n.serial; });
    v.insert(at, {o.serial_, &o});
}

void Engine::unindexObject(ObjectIndex& index, const std::string& key, GameObject& o) {
    if (&index == &byTag_ && key == kUntagged) {
        // The result is ignored, so this list stays even when empty: createObject() keeps writing
        // to it through untagged_.
        unlist(*untagged_, o);
        return;
    }
    auto it = index.find(key);
    // unlist() answers true only when nothing is left, and then the key goes too, so names no
    // longer used do not pile up.
    if (it != index.end() && unlist(it->second, o)) index.erase(it);
}

// Blanks the object's entry and squeezes the list once more than half of it is holes. A list of
// one is emptied at once (2 > 1), while the first hole in a list of two stays (2 <= 2). True means
// that the list is now empty and its key can go.
bool Engine::unlist(NamedList& list, GameObject& o) {
    auto& v = list.entries;
    auto at = !v.empty() && v.back().object == &o
                  ? v.end() - 1  // the newest, retagged as it is made
                  : std::lower_bound(v.begin(), v.end(), o.serial_,
                                     [](const Named& n, std::uint64_t s) { return n.serial < s; });
    // Past the holes an earlier name or tag of this same object left.
    while (at != v.end() && at->serial == o.serial_ && at->object != &o) ++at;
    if (at == v.end() || at->object != &o) return false;
    at->object = nullptr;
    if (++list.holes * 2 <= v.size()) return false;
    std::erase_if(v, [](const Named& n) { return !n.object; });
    list.holes = 0;
    return v.empty();
}

void Engine::renamed(GameObject& o, const std::string& before) {
    // destroyNow() has already taken a dead object out of the index; listing it again would leave
    // a dangling pointer once sweep() frees it.
    if (o.dead_) return;
    unindexObject(byName_, before, o);
    indexObject(byName_, o.name_, o);
}

void Engine::retagged(GameObject& o, const std::string& before) {
    if (o.dead_) return;
    unindexObject(byTag_, before, o);
    indexObject(byTag_, o.tag_, o);
}

// --- lifecycle ----------------------------------------------------------------

void Engine::markDirty(GameObject& object) {
    // The flag keeps an object from being listed twice, however many components it gains during a
    // batch.
    if (object.inDirtyList_) return;
    object.inDirtyList_ = true;
    dirty_.push_back(&object);
}

void Engine::objectAttached(GameObject& object, Component&) {
    // The whole object is gone over, not just the new component; those already in the right state
    // run no hook again.
    if (inBatch())
        markDirty(object);
    else
        applyLifecycle(object);
}

void Engine::activeChanged(GameObject& object) {
    ++structureVersion_;
    // First every cache of the subtree, so that onEnable sees its children
    // shown; then the hooks, parents before children.
    std::vector<GameObject*> sub;
    preOrder(object, sub);
    std::vector<GameObject*> changed;
    for (GameObject* o : sub) {
        const Transform* p = o->transform().parent();
        // The parent's cached flag is already up to date here, as parents come first in the list.
        bool now = o->activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
        // Only real changes get hooks: when a parent is hidden, a child that was switched off by
        // itself was hidden before and is left out.
        if (now != o->activeInHierarchy_) {
            o->activeInHierarchy_ = now;
            changed.push_back(o);
        }
    }
    Ref<GameObject> keep(&object);
    for (GameObject* o : changed) {
        if (inBatch())
            markDirty(*o);
        else
            applyLifecycle(*o);
        if (!keep) break;  // a hook destroyed the subtree outright (shutdown)
    }
}

void Engine::applyLifecycle(GameObject& object) {
    // Index loop: onCreate may add components to its own object.
    for (std::size_t i = 0; i < object.components_.size(); ++i)
        applyLifecycle(*object.components_[i]);
}

// Brings one component to the state its object and its own flag call for, running only the hooks
// that are still missing. Repeating it with nothing changed calls no hook. Each flag is set before
// its hook runs, so a hook that leads back here does not run a second time.
void Engine::applyLifecycle(Component& c) {
    if (c.destroyed_) return;
    GameObject& o = *c.owner_;
    if (o.activeInHierarchy_ && !c.created_) {
        c.created_ = true;
        c.index_ = components_.size();
        components_.push_back(&c);
        // Both hooks are assumed present; the base update() and lateUpdate() report their absence
        // when first called.
        hooks_.push_back(kUpdateHook | kLateUpdateHook);
        ++liveComponents_;
        c.onCreate();
        if (c.destroyed_) return;
    }
    if (!c.created_) return;
    // Worked out after onCreate, which may have disabled the component or hidden its object.
    bool shouldBeActive = o.activeInHierarchy_ && c.enabled_;
    if (shouldBeActive && !c.active_) {
        c.active_ = true;
        c.onEnable();
        // Disabling and enabling before the first start queues the component twice; runStarts()
        // skips the second entry because started_ is set by then.
        if (!c.started_) queueStart(c);
    } else if (!shouldBeActive && c.active_) {
        c.active_ = false;
        c.onDisable();
    }
    // Tests the object and not the component's flag: disabling only the component leaves its
    // sequences running.
    if (!o.activeInHierarchy_ && c.startedSequences_) scheduler_.stopAll(&c);
}

void Engine::queueStart(Component& c) { startQueue_.emplace_back(&c); }

void Engine::closeBatch() {
    assert(batchDepth_ > 0);
    // Only the outermost batch does the work; an inner one just lowers the depth.
    if (--batchDepth_ > 0) return;
    // Creation order, as if the objects had come to life one by one.
    while (!dirty_.empty()) {
        std::vector<GameObject*> work;
        work.swap(dirty_);
        std::sort(work.begin(), work.end(),
                  [](const GameObject* a, const GameObject* b) { return a->serial_ < b->serial_; });
        // All marks are cleared before the first hook, so that a hook can put any of these objects
        // on the list again.
        for (GameObject* o : work) o->inDirtyList_ = false;
        // An object destroyed while the batch was open gets no hooks here, so its uncreated
        // components never come to life. During shutdown the mark does not hold them back.
        for (GameObject* o : work)
            if (!o->destroyPending_ || shuttingDown_) applyLifecycle(*o);
        // Hand the storage back: a batch per spawned animal would otherwise
        // allocate the list again each time.
        if (dirty_.empty() && dirty_.capacity() < work.capacity()) {
            work.clear();
            dirty_.swap(work);
        }
    }
}

void Engine::runStarts() {
    // Index loop: a start may create components that start in the same pass.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].get();
        // A component disabled before its start is dropped from this queue; since it has not
        // started, its next enabling queues it again.
        if (!c || c->started_ || !c->active_ || c->destroyed_) continue;
        c->started_ = true;
        c->onStart();
    }
    startQueue_.clear();
}

// --- destruction ----------------------------------------------------------------

void Engine::retire(Component& c) {
    if (c.destroyed_) return;
    if (c.active_) {
        c.active_ = false;
        c.onDisable();
    }
    bool created = c.created_;
    // Marked and taken out of the type lists before onDestroy, so the hook can neither find the
    // component by type nor start a new sequence on it.
    c.destroyed_ = true;
    unindexComponent(c);
    if (created) c.onDestroy();
    if (c.startedSequences_) scheduler_.stopAll(&c);
    cancelInvokes(&c, {}, true);
    if (created) {
        // The slot is blanked, not erased, because a frame loop may be walking these lists by
        // index. The cleared hook bits make both update loops pass over it.
        components_[c.index_] = nullptr;
        hooks_[c.index_] = 0;
        ++componentHoles_;
        --liveComponents_;
    }
}

void Engine::destroyNow(GameObject& object) {
    if (object.dead_) return;
    std::vector<GameObject*> sub;
    preOrder(object, sub);
    for (GameObject* o : sub) o->destroyPending_ = true;
    // Disabled everywhere first, then destroyed: no onDestroy finds a
    // half-torn neighbour still enabled.
    for (GameObject* o : sub) {
        for (auto& c : o->components_) {
            if (c->active_) {
                c->active_ = false;
                c->onDisable();
            }
        }
    }
    for (GameObject* o : sub)
        for (std::size_t i = 0; i < o->components_.size(); ++i) retire(*o->components_[i]);
    // Only the top of the subtree is unlinked, from a parent that may live on; the links inside it
    // go with the objects.
    if (Transform* p = object.transform().parent()) std::erase(p->children_, &object.transform());
    for (GameObject* o : sub) {
        // The objects stay allocated until sweep(), so pointers held by the code that led here
        // remain usable until then.
        o->dead_ = true;
        unindexObject(byName_, o->name_, *o);
        unindexObject(byTag_, o->tag_, *o);
    }
    deadObjects_ += sub.size();
}

void Engine::sweep() {
    // Frames of stopped sequences go before the components they point at.
    scheduler_.collect();
    if (deadObjects_ == 0) return;  // most frames destroy nothing
    deadObjects_ = 0;
    // The dirty list holds plain pointers and the test reads the objects, so it has to be filtered
    // before they are freed.
    std::erase_if(dirty_, [](GameObject* o) { return o->dead_; });
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->dead_; });
}

void Engine::destroyComponentNow(Component& c) {
    retire(c);
    // As in sweep(), stopped sequences still point at the component and have to be collected
    // before it is freed.
    scheduler_.collect();
    GameObject& o = *c.owner_;
    std::erase_if(o.components_,
                  [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
}

void Engine::processDestroys() {
    // Index loops: an onDestroy may destroy more.
    for (std::size_t i = 0; i < componentDestroyQueue_.size(); ++i)
        if (Component* c = componentDestroyQueue_[i].get()) destroyComponentNow(*c);
    // Single components go before whole objects. A component queued along with its object is gone
    // by the time the object's turn comes, and is not retired twice.
    componentDestroyQueue_.clear();
    for (std::size_t i = 0; i < destroyQueue_.size(); ++i)
        if (GameObject* o = destroyQueue_[i].get()) destroyNow(*o);
    destroyQueue_.clear();
    sweep();
}

// Closes the gaps in the component list, moving the hook bits along and keeping creation order.
// From {A, null, C}, C moves from slot 2 to slot 1 and its index_ follows; a stale index_ would
// make retire() blank another component's slot. step() calls this after its index loops have
// ended.
void Engine::compact() {
    if (componentHoles_ > 0) {
        std::size_t w = 0;
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i];
            if (!c) continue;
            c->index_ = w;
            hooks_[w] = hooks_[i];
            components_[w++] = c;
        }
        components_.resize(w);
        hooks_.resize(w);
        componentHoles_ = 0;
    }
    std::erase_if(delayed_, [](const DelayedCall& d) { return d.done || !d.owner; });
}

// --- scenes ----------------------------------------------------------------

void Engine::registerScene(std::string name, int buildIndex, SceneBuilder builder) {
    if (buildIndex < 0) {
        // A negative index asks for the next one above the highest: after 0 and 4 the scene gets
        // 5, and the first scene of all gets 0.
        buildIndex = 0;
        for (const Scene& s : sceneTable_) buildIndex = std::max(buildIndex, s.info.buildIndex + 1);
    }
    assert(sceneSlot(buildIndex) < 0 && "build index already taken");
    assert(sceneSlot(name) < 0 && "scene name already taken");
    sceneTable_.push_back({{std::move(name), buildIndex}, std::move(builder)});
}

const std::vector<SceneInfo> Engine::scenes() const {
    std::vector<SceneInfo> out;
    for (const Scene& s : sceneTable_) out.push_back(s.info);
    std::sort(out.begin(), out.end(),
              [](const SceneInfo& a, const SceneInfo& b) { return a.buildIndex < b.buildIndex; });
    return out;
}

bool Engine::hasScene(std::string_view name) const { return sceneSlot(name) >= 0; }

// Returns a position in the table, not a build index, or -1 when nothing matches. pendingLoad_
// holds the same kind of number.
int Engine::sceneSlot(std::string_view name) const {
    for (std::size_t i = 0; i < sceneTable_.size(); ++i)
        if (sceneTable_[i].info.name == name) return static_cast<int>(i);
    return -1;
}

int Engine::sceneSlot(int buildIndex) const {
    for (std::size_t i = 0; i < sceneTable_.size(); ++i)
        if (sceneTable_[i].info.buildIndex == buildIndex) return static_cast<int>(i);
    return -1;
}

bool Engine::loadScene(std::string_view name) {
    int slot = sceneSlot(name);
    if (slot < 0) {
        log_.error("no scene named \"" + std::string(name) + "\" is registered; staying in \"" +
                   activeScene_.name + "\"");
        return false;
    }
    return requestLoad(slot);
}

bool Engine::loadScene(int buildIndex) {
    int slot = sceneSlot(buildIndex);
    if (slot < 0) {
        log_.error("no scene has build index " + std::to_string(buildIndex) + "; staying in \"" +
                   activeScene_.name + "\"");
        return false;
    }
    return requestLoad(slot);
}

bool Engine::requestLoad(int slot) {
    // The last request of a frame wins.
    pendingLoad_ = slot;
    return true;
}

bool Engine::loadSceneNow(std::string_view name) {
    if (!loadScene(name)) return false;
    return finishLoadNow();
}

bool Engine::loadSceneNow(int buildIndex) {
    if (!loadScene(buildIndex)) return false;
    return finishLoadNow();
}

bool Engine::finishLoadNow() {
    // Inside a frame the world may not change under the running phase: the
    // request stays deferred to the end of the frame instead.
    if (inFrame_ || batchDepth_ > 0) {
        log_.error(
            "a scene cannot load at once from inside a frame or a build; it loads at "
            "the end of the frame");
        // True means that the request was accepted; the old scene is still the active one when
        // this returns.
        return true;
    }
    int slot = pendingLoad_;
    // Cleared before the load, so a request made by the new scene's own hooks survives and is
    // carried out at the end of the next frame.
    pendingLoad_ = -1;
    performLoad(slot);
    return true;
}

void Engine::performLoad(int slot) {
    // A copy, because a system may add or remove systems while it is being called; the shared
    // pointers keep the listed ones alive until the loop ends.
    const auto systems = systems_;
    for (auto& [order, s] : systems) s->sceneUnloading(*this);
    for (GameObject* r : roots())
        if (!r->keptAlive_ && !r->destroyPending_) destroyNow(*r);
    // Objects that were already queued for destruction were passed over above and go here, before
    // the new scene is built.
    processDestroys();
    compact();
    const Scene& scene = sceneTable_[static_cast<std::size_t>(slot)];
    activeScene_ = scene.info;
    log_.info("scene \"" + scene.info.name + "\" (build index " +
              std::to_string(scene.info.buildIndex) + ") loading");
    time_.timeSinceLevelLoad = 0.0;
    {
        // The batch holds back the new objects' hooks until the block ends, so onCreate finds the
        // complete scene. sceneBuilt thus runs before the components come to life and sceneLoaded
        // after; their onStart waits for the next frame.
        Batch batch(*this);
        if (scene.builder) scene.builder(*this);
        // Fresh copies: the builder may have brought new systems along.
        const auto built = systems_;
        for (auto& [order, s] : built) s->sceneBuilt(*this);
    }
    const auto loaded = systems_;
    for (auto& [order, s] : loaded) s->sceneLoaded(*this);
}

// --- delayed calls ----------------------------------------------------------------

void Engine::runDelayedCalls() {
    const auto& c = scheduler_.clock();
    const std::size_t n = delayed_.size();  // calls added now wait a frame
    for (std::size_t i = 0; i < n; ++i) {
        if (delayed_[i].done) continue;
        // Both the frame and the time must be reached. A call due at 2.5 runs when game time is
        // 2.49999995, since the slack brings it just past 2.5.
        if (c.frame < delayed_[i].frameDue || c.gameTime + kTimeSlack < delayed_[i].due) continue;
        // Marked before the call, so that isInvoking() is already false inside it unless the
        // operation schedules itself again.
        delayed_[i].done = true;
        Component* owner = delayed_[i].owner.get();
        std::string name = delayed_[i].name;  // the vector may grow in the call
        if (owner && !owner->destroyed_) owner->call(name);
    }
}

void Engine::cancelInvokes(const Component* owner, std::string_view name, bool allNames) {
    // Calls are only marked, never erased, as runDelayedCalls() may be walking the list; compact()
    // removes them.
    for (DelayedCall& d : delayed_)
        if (d.owner.get() == owner && (allNames || d.name == name)) d.done = true;
}

bool Engine::invoking(const Component* owner, std::string_view name) const {
    return std::any_of(delayed_.begin(), delayed_.end(), [&](const DelayedCall& d) {
        return !d.done && d.owner.get() == owner && d.name == name;
    });
}

// --- the frame ----------------------------------------------------------------

void Engine::setApplicationPaused(bool paused) {
    if (paused == applicationPaused_) return;
    applicationPaused_ = paused;
    // Components a handler creates hear the next change, not this one.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Read afresh each time, because an earlier handler may have destroyed this component and
        // left a hole.
        Component* c = components_[i];
        if (c && c->active_) c->onApplicationPause(paused);
    }
}

void Engine::step(double realDt) {
    assert(!inFrame_ && "step() is not re-entrant");
    // While this is set, loadSceneNow() only leaves a request. It also covers the load below, so a
    // request made by the new scene's hooks waits for the end of the next frame.
    inFrame_ = true;
    // 1. input and other threads' work
    input_.beginFrame();
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].second->inputSampled(*this);
    mainThread_.drain();
    // 2. time
    time_.advance(realDt);
    const Scheduler::Clock now{time_.time, time_.unscaledTime, time_.frameCount};
    // Set before the starts, so that delayed calls made in onStart are timed from this frame and
    // not the last.
    scheduler_.setClock(now);
    // 3. starts
    runStarts();
    // 4. updates (components created meanwhile start next frame)
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!(hooks_[i] & kUpdateHook)) continue;
        Component* c = components_[i];
        if (c && c->active_ && c->started_) c->update();
    }
    // 5. sequences and delayed calls
    scheduler_.resumeDue(now);
    runDelayedCalls();
    // 6. simulation (systems added during the frame join next frame); the
    // frame's list reuses its storage, so a frame allocates nothing for it
    frameSystems_.assign(systems_.begin(), systems_.end());
    for (auto& [order, s] : frameSystems_) s->simulate(*this);
    // 7. late updates
    const std::size_t m = components_.size();
    // The count now includes components created during the frame, but they have not started, so
    // the test below passes over them.
    for (std::size_t i = 0; i < m; ++i) {
        if (!(hooks_[i] & kLateUpdateHook)) continue;
        Component* c = components_[i];
        if (c && c->active_ && c->started_) c->lateUpdate();
    }
    // 8. rendering
    for (auto& [order, s] : frameSystems_) s->render(*this);
    // Drops the frame's references, so a system removed during the frame still rendered and can be
    // freed now.
    frameSystems_.clear();
    input_.endFrame();
    // 9. destroys, then the scene load
    processDestroys();
    if (pendingLoad_ >= 0) {
        int slot = pendingLoad_;
        pendingLoad_ = -1;
        performLoad(slot);
    }
    compact();
    // 10. writes the disk refused earlier, tried again between frames
    store_->update();
    inFrame_ = false;
}

}  // namespace tq
