#pragma once
// A scene object: name, tag, physics layer, active flag, a transform that
// places it under a parent, and the components that give it behaviour.
// Created and owned by the Engine; game code holds Ref<GameObject> across
// frames.

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"

namespace tq {

class Engine;

// Bookkeeping marks for objects the game makes for itself (reflection
// cameras): left out of hierarchy listings and never written with a scene.
// Finds and the frame treat them as any other object.
enum HideFlags : std::uint32_t {
    kHideNone = 0,
    kHideInHierarchy = 1u << 0,
    kDontSave = 1u << 1,
};

class GameObject : public Object {
  public:
    using Components = std::vector<std::unique_ptr<Component>>;

    GameObject(Engine& engine, std::string name, std::uint64_t serial);
    ~GameObject() override;

    Engine& engine() const { return engine_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    // Physics layer [Limit: 0..31]; one outside is refused, logged once.
    int layer() const { return layer_; }
    void setLayer(int layer);

    std::uint32_t hideFlags = kHideNone;  // HideFlags bits

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Shows or hides the object and its children; components are created,
    // enabled and disabled as the engine's lifecycle says.
    void setActive(bool active);

    // Kept alive across scene loads (set on the root by dontDestroyOnLoad).
    bool keptAlive() const;
    bool destroyPending() const { return destroyPending_; }
    // Creation order; finds and frame phases follow it.
    std::uint64_t serial() const { return serial_; }

    // --- components
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        c->typeId_ = typeId<T>();
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = as<T>(*c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = as<T>(*c)) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first; inactive objects
    // are skipped unless includeInactive.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (const Transform* ch : transform_.children())
            if (T* t = ch->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().getComponent<T>()) return c;
        return nullptr;
    }
    const Components& components() const { return components_; }

    // Called by Transform when the parent changes.
    void hierarchyChanged(bool wasActive);

  private:
    friend class Engine;
    template <class T>
    static T* as(Component& c) {
        return castByTypeId<T>(&c, c.typeId_);
    }
    void attach(std::unique_ptr<Component> c);
    void refreshActive();
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = as<T>(*c)) out.push_back(t);
        for (const Transform* ch : transform_.children())
            ch->gameObject().collectInChildren(out, includeInactive);
    }

    Engine& engine_;
    Transform transform_{*this};
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when the engine adopts the object
    bool keptAlive_ = false;
    bool destroyPending_ = false;
    bool inDirtyList_ = false;
    bool dead_ = false;  // destroyed; freed at the next sweep
    std::uint64_t serial_;
    Components components_;
};

// Shows or hides `object` when there is one: a screen that lacks a piece
// still shows the rest.
inline void setShown(GameObject* object, bool shown) {
    if (object) object->setActive(shown);
}

}  // namespace tq
