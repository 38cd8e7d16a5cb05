#pragma once
// The engine: owns the scene objects, runs the frame loop, loads scenes.
//
// One frame, in this order:
//   1. input is sampled (Input::beginFrame) and work posted by other threads
//      runs (MainThreadQueue);
//   2. game time advances by real dt (clamped to 1/3 s) times the time scale;
//   3. components not yet started are started;
//   4. update() of every active component;
//   5. timed sequences that are due resume, then due delayed calls run;
//   6. systems simulate (navigation agents, animators, physics);
//   7. lateUpdate() of every active component;
//   8. systems render;
//   9. deferred destroys, then the deferred scene load.
// Within a phase, components run in the order they were created.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread_queue.h"
#include "platform/engine/random.h"
#include "platform/engine/sequence.h"
#include "platform/engine/store.h"
#include "platform/engine/system.h"
#include "platform/engine/time.h"

namespace tq {

class Engine;

struct SceneInfo {
    std::string name;
    int buildIndex = -1;
};

// Fills a freshly cleared world with a scene's objects.
using SceneBuilder = std::function<void(Engine&)>;

class Engine {
  public:
    explicit Engine(std::uint64_t seed = 0x5eed);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Disables and destroys every object (their components' hooks run).
    ~Engine();

    // --- services
    Time& time() { return time_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    LocalClock& clock() { return clock_; }
    Scheduler& scheduler() { return scheduler_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    // The progress store; an in-memory one until setStore() hands a real one.
    ProgressStore& store() { return *store_; }
    void setStore(ProgressStore* store);

    // Type-indexed locator for platform services (physics world, audio...).
    template <class T>
    void provide(std::shared_ptr<T> service) {
        const std::uint32_t id = typeId<T>();
        if (id >= serviceById_.size()) serviceById_.resize(id + 1, nullptr);
        serviceById_[id] = service.get();
        services_[std::type_index(typeid(T))] = std::move(service);
    }
    template <class T>
    T* service() const {
        const std::uint32_t id = typeId<T>();
        return id < serviceById_.size() ? static_cast<T*>(serviceById_[id]) : nullptr;
    }
    // Systems run in ascending `order` within their phase.
    void addSystem(std::shared_ptr<System> system, int order = 0);
    void removeSystem(const System* system);

    // --- objects
    // A new active object (child of `parent` if given). Outside a build
    // batch it takes part in the lifecycle at once.
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // Destroyed, with its children, at the end of the frame.
    void destroy(GameObject* object);
    void destroy(Component* component);
    // Disabled and destroyed now, with its children (their hooks run now);
    // finds stop seeing it at once and its memory goes at the frame's end.
    // For what a component made and tears down itself.
    void destroyImmediate(GameObject* object);
    // Keeps the object's root alive across scene loads.
    void dontDestroyOnLoad(GameObject& object);

    // An active object by name, or by path "Root/Child/Grandchild".
    GameObject* find(std::string_view nameOrPath) const;
    // Like find, hidden objects included.
    GameObject* findIncludingInactive(std::string_view nameOrPath) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    // Finds by type walk a per-type list kept in creation order (object, then
    // the order of its components), so they cost what they pass over, not the
    // scene's size; the answers are those of a scan of objects().
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (const TypeEntry& e : typeList(typeId<T>(), &castTo<T>).entries)
            if (e.component && visible(*e.component, includeInactive)) return static_cast<T*>(e.as);
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const TypeEntry& e : typeList(typeId<T>(), &castTo<T>).entries)
            if (e.component && visible(*e.component, includeInactive))
                out.push_back(static_cast<T*>(e.as));
        return out;
    }
    // The first visible T for which `pred` holds, or null; allocates
    // nothing (the camera and the water ask every frame).
    template <class T, class Pred>
    T* findObjectOfTypeWhere(Pred pred, bool includeInactive = false) const {
        for (const TypeEntry& e : typeList(typeId<T>(), &castTo<T>).entries)
            if (e.component && visible(*e.component, includeInactive) &&
                pred(*static_cast<const T*>(e.as)))
                return static_cast<T*>(e.as);
        return nullptr;
    }
    // The same answer into `out` (cleared first). A caller that keeps `out`
    // between frames reuses its storage and allocates nothing.
    template <class T>
    void findObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        for (const auto& o : objects_) {
            if (o->destroyPending_ || (!includeInactive && !o->activeInHierarchy_)) continue;
            for (const auto& c : o->components())
                if (!c->destroyed())
                    if (auto* t = castByTypeId<T>(c.get(), c->typeId_)) out.push_back(t);
        }
    }
    // Every object in creation order (destroyed ones until the frame ends).
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    std::vector<GameObject*> roots() const;

    // While a batch is open, creating objects and components defers their
    // lifecycle until the batch closes, so that a builder can wire fields
    // before anything's onCreate runs. Scene loads build inside one.
    class Batch {
      public:
        explicit Batch(Engine& e) : engine_(e) { ++engine_.batchDepth_; }
        ~Batch() { engine_.closeBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        Engine& engine_;
    };
    bool inBatch() const { return batchDepth_ > 0; }

    // --- scenes
    // buildIndex < 0 takes the next free index.
    void registerScene(std::string name, int buildIndex, SceneBuilder builder);
    const std::vector<SceneInfo> scenes() const;
    bool hasScene(std::string_view name) const;
    // Requests a load at the end of the frame; an unknown scene logs an error
    // naming it, returns false, and the current scene stays.
    bool loadScene(std::string_view name);
    bool loadScene(int buildIndex);
    // Loads at once; for start-up and tests. From inside a frame it logs an
    // error and loads at the end of the frame, as loadScene does.
    bool loadSceneNow(std::string_view name);
    bool loadSceneNow(int buildIndex);
    const SceneInfo& activeScene() const { return activeScene_; }
    bool loadPending() const { return pendingLoad_ >= 0; }

    // --- frames
    // Runs one frame of `realDt` real seconds.
    void step(double realDt);
    bool inFrame() const { return inFrame_; }
    void requestQuit() { quitRequested_ = true; }
    // The application goes to the background (true) or comes back (false);
    // a repeat of the current state does nothing.
    void setApplicationPaused(bool paused);
    bool applicationPaused() const { return applicationPaused_; }
    bool quitRequested() const { return quitRequested_; }

    // Number of created, not destroyed components (diagnostics, tests).
    std::size_t componentCount() const { return liveComponents_; }
    // Changes whenever an object or component comes or goes (destroy requests
    // included), or is shown, hidden, enabled, disabled or reparented: caches
    // built from the hierarchy compare it to know they still hold.
    std::uint64_t structureVersion() const { return structureVersion_; }

  private:
    friend class GameObject;
    friend class Component;

    // Which per-frame hooks a created component has, by its slot in
    // components_: the frame loops read these bytes before the component.
    static constexpr std::uint8_t kUpdateHook = 1, kLateUpdateHook = 2;
    void noHook(const Component& c, std::uint8_t hook) {
        if (c.created_ && !c.destroyed_ && c.index_ < hooks_.size()) hooks_[c.index_] &= ~hook;
    }

    // --- indexes behind the finds
    using CastFn = void* (*)(Component*);
    template <class T>
    static void* castTo(Component* c) {
        return static_cast<void*>(castByTypeId<T>(c, c->typeId_));
    }
    struct TypeEntry {
        std::uint64_t object = 0;        // owner's serial
        std::uint64_t order = 0;         // the component's attach order
        Component* component = nullptr;  // null: gone, until the list compacts
        void* as = nullptr;              // the component as the list's type
    };
    struct TypeList {
        CastFn cast = nullptr;
        std::vector<TypeEntry> entries;  // by (object, order)
        std::size_t holes = 0;
    };
    // Objects sharing a name or a tag, by serial; a gone one leaves a hole
    // (null) until the holes are half the list.
    struct Named {
        std::uint64_t serial = 0;
        GameObject* object = nullptr;
    };
    struct NamedList {
        std::vector<Named> entries;
        std::size_t holes = 0;
    };
    using ObjectIndex = std::unordered_map<std::string, NamedList>;
    static bool visible(const Component& c, bool includeInactive) {
        const GameObject& o = *c.owner_;
        return !o.destroyPending_ && (includeInactive || o.activeInHierarchy_);
    }
    const TypeList& typeList(std::uint32_t type, CastFn cast) const;
    const std::vector<TypeList*>& listsMatching(Component& c) const;
    void indexComponent(Component& c);
    void unindexComponent(Component& c);
    static void indexObject(ObjectIndex& index, const std::string& key, GameObject& o);
    void unindexObject(ObjectIndex& index, const std::string& key, GameObject& o);
    // Clears o's entry; true when the list is left empty.
    static bool unlist(NamedList& list, GameObject& o);
    void renamed(GameObject& o, const std::string& before);
    void retagged(GameObject& o, const std::string& before);

    struct Scene {
        SceneInfo info;
        SceneBuilder builder;
    };
    struct DelayedCall {
        Ref<Component> owner;
        std::string name;
        double due = 0.0;
        std::uint64_t frameDue = 0;
        bool done = false;
    };

    // lifecycle
    void objectAttached(GameObject& object, Component& component);
    void activeChanged(GameObject& object);
    void applyLifecycle(GameObject& object);
    void applyLifecycle(Component& component);
    void queueStart(Component& component);
    void closeBatch();
    void markDirty(GameObject& object);
    void runStarts();

    // destruction and loading
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& component);
    void retire(Component& component);
    void processDestroys();
    void sweep();
    void compact();
    bool requestLoad(int sceneSlot);
    bool finishLoadNow();
    void performLoad(int sceneSlot);
    int sceneSlot(std::string_view name) const;
    int sceneSlot(int buildIndex) const;
    GameObject* findImpl(std::string_view nameOrPath, bool includeInactive) const;

    // delayed calls
    void runDelayedCalls();
    void cancelInvokes(const Component* owner, std::string_view name, bool allNames);
    bool invoking(const Component* owner, std::string_view name) const;

    Time time_;
    Log log_;
    Random random_;
    Input input_;
    LocalClock clock_;
    MainThreadQueue mainThread_;
    std::unique_ptr<ProgressStore> ownStore_;
    ProgressStore* store_ = nullptr;
    // The services by type id, what service() reads; declared first so that it
    // outlives the owners below while they go.
    std::vector<void*> serviceById_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::pair<int, std::shared_ptr<System>>> systems_;
    std::vector<std::pair<int, std::shared_ptr<System>>> frameSystems_;  // step()'s copy

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // created components, creation order; null = gone
    std::vector<std::uint8_t> hooks_;     // alongside components_
    std::size_t componentHoles_ = 0;      // nulls in components_ until compact()
    // Every attached, not destroyed component, in one list per type asked for
    // (by type id; null: never asked), and the lists in the order they came.
    mutable std::vector<std::unique_ptr<TypeList>> typeLists_;
    mutable std::vector<TypeList*> typeListOrder_;
    // Concrete type id -> the lists its components belong in; worked out
    // again when a list is added (matchingKnown_ says which are current).
    mutable std::vector<std::vector<TypeList*>> matching_;
    mutable std::vector<bool> matchingKnown_;
    mutable std::vector<TypeList*> matchingScratch_;  // a component of unknown type
    std::uint64_t nextComponentOrder_ = 1;
    ObjectIndex byName_;
    ObjectIndex byTag_;
    // Every object starts with this tag: its list is reached without hashing
    // and stays in the index even when empty.
    NamedList* untagged_ = &byTag_["Untagged"];
    std::size_t deadObjects_ = 0;  // waiting for the sweep
    std::uint64_t structureVersion_ = 0;
    std::size_t liveComponents_ = 0;
    std::vector<Ref<Component>> startQueue_;
    std::vector<GameObject*> dirty_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<DelayedCall> delayed_;
    Scheduler scheduler_;  // declared last: its frames go before the objects they use

    std::vector<Scene> sceneTable_;
    SceneInfo activeScene_;
    int pendingLoad_ = -1;
    std::uint64_t nextSerial_ = 1;
    int batchDepth_ = 0;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool applicationPaused_ = false;
    bool shuttingDown_ = false;
};

// The engine's one `T`, made on first use: provided as a service (and as
// `T::AlsoProvides` where T names one) and, for a System, run at
// `T::kSystemOrder`. `args` reach T's constructor, after the engine when T
// takes one, only when it is made.
template <class T, class... Args>
T& systemOf(Engine& engine, Args&&... args) {
    if (T* existing = engine.service<T>()) return *existing;
    std::shared_ptr<T> made;
    if constexpr (std::is_constructible_v<T, Engine&, Args...>)
        made = std::make_shared<T>(engine, std::forward<Args>(args)...);
    else
        made = std::make_shared<T>(std::forward<Args>(args)...);
    engine.provide<T>(made);
    if constexpr (requires { typename T::AlsoProvides; })
        engine.provide<typename T::AlsoProvides>(made);
    if constexpr (std::is_base_of_v<System, T>) engine.addSystem(made, T::kSystemOrder);
    return *made;
}

}  // namespace tq
