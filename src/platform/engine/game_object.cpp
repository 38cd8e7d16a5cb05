/*
 * Name, tag, active flag and component changes are stored on the object first, then reported to
 * the engine, whose indexes and lifecycle follow them. Setting an equal name, tag or flag reports
 * nothing.
 */
#include "platform/engine/game_object.h"

#include <cassert>
#include <string>

#include "platform/engine/engine.h"

namespace tq {

GameObject::GameObject(Engine& engine, std::string name, std::uint64_t serial)
    : engine_(engine), name_(std::move(name)), serial_(serial) {}

GameObject::~GameObject() = default;

void GameObject::setName(std::string name) {
    if (name == name_) return;
    // The engine's index is keyed by name, so the old key must outlive the assignment.
    std::string before = std::move(name_);
    name_ = std::move(name);
    engine_.renamed(*this, before);
}

void GameObject::setTag(std::string tag) {
    if (tag == tag_) return;
    std::string before = std::move(tag_);
    tag_ = std::move(tag);
    engine_.retagged(*this, before);
}

void GameObject::setLayer(int layer) {
    assert(layer >= 0 && layer < 32 && "layers are 0..31");
    // Still refuses 32 or -1 where NDEBUG removes the assert.
    if (layer < 0 || layer > 31) {
        engine_.log().errorOnce("object-layer",
                                "layer " + std::to_string(layer) + " for \"" + name_ +
                                    "\" is outside 0..31 (layer masks have 32 bits); it keeps layer " +
                                    std::to_string(layer_));
        return;
    }
    layer_ = layer;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    engine_.activeChanged(*this);
}

bool GameObject::keptAlive() const {
    const Transform* t = &transform_;
    while (t->parent()) t = t->parent();
    // Only the root's flag counts; a child's own is ignored.
    return t->gameObject().keptAlive_;
}

void GameObject::hierarchyChanged(bool wasActive) {
    ++engine_.structureVersion_;  // a new parent, or a new place among its children
    bool parentActive =
        !transform_.parent() || transform_.parent()->gameObject().activeInHierarchy_;
    // Moving an active object under a hidden parent gives false != true and is reported; between
    // two active parents nothing is.
    if ((activeSelf_ && parentActive) != wasActive) engine_.activeChanged(*this);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    // An animal carries seven or eight parts: one allocation instead of four.
    if (components_.capacity() == 0) components_.reserve(8);
    components_.push_back(std::move(c));
    // Indexed before the lifecycle step, so hooks run there can already find the component.
    engine_.indexComponent(*components_.back());
    engine_.objectAttached(*this, *components_.back());
}

}  // namespace tq
