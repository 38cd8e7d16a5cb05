/*
 * Gives a component its access to the engine: services are reached through the owner, so they can
 * be used only once the component is attached. Enabling goes through Engine::applyLifecycle,
 * sequences through the scheduler, and delayed calls through the engine's list, which later finds
 * the operation by name with call().
 */
#include "platform/engine/component.h"

#include <algorithm>
#include <string>

#include "platform/engine/engine.h"

namespace tq {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
Engine& Component::engine() const { return owner_->engine(); }
Time& Component::time() const { return engine().time(); }
Log& Component::log() const { return engine().log(); }
Input& Component::input() const { return engine().input(); }
Random& Component::random() const { return engine().random(); }
LocalClock& Component::clock() const { return engine().clock(); }
ProgressStore& Component::store() const { return engine().store(); }

void Component::update() { engine().noHook(*this, Engine::kUpdateHook); }
void Component::lateUpdate() { engine().noHook(*this, Engine::kLateUpdateHook); }

// Before creation only the flag is stored; applyLifecycle reads it when the object is first shown.
void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (owner_) ++owner_->engine().structureVersion_;
    if (created_ && !destroyed_) engine().applyLifecycle(*this);
}

SequenceId Component::startSequence(Sequence seq) {
    if (destroyed_ || !owner_->activeInHierarchy()) {
        log().error("cannot start a timed sequence on \"" + owner_->name() +
                    "\": the object is hidden or destroyed; show it first");
        return 0;
    }
    // Stays set once a sequence has been started, so retire() and hiding know to ask the scheduler
    // to stop them.
    startedSequences_ = true;
    return engine().scheduler().start(std::move(seq), this);
}

void Component::stopSequence(SequenceId id) { engine().scheduler().stop(id); }
void Component::stopAllSequences() {
    if (startedSequences_) engine().scheduler().stopAll(this);
}
bool Component::sequenceRunning(SequenceId id) const { return engine().scheduler().running(id); }

void Component::expose(std::string name, std::function<void()> fn) {
    // Exposing a name again replaces its function, so a name has one entry and call() is
    // unambiguous.
    for (auto& [n, f] : operations_) {
        if (n == name) {
            f = std::move(fn);
            return;
        }
    }
    operations_.emplace_back(std::move(name), std::move(fn));
}

bool Component::hasOperation(std::string_view name) const {
    return std::any_of(operations_.begin(), operations_.end(),
                       [&](const auto& op) { return op.first == name; });
}

bool Component::call(std::string_view name) {
    for (auto& [n, f] : operations_) {
        if (n == name) {
            // Copy: the operation may replace itself or destroy its owner.
            auto fn = f;
            fn();
            return true;
        }
    }
    log().error("\"" + owner_->name() + "\" has no operation \"" + std::string(name) +
                "\"; expose it in the component's onCreate");
    return false;
}

void Component::invoke(std::string_view name, double delay) {
    if (destroyed_) return;
    Engine& e = engine();
    // A negative delay counts as zero, and the call waits at least one frame. In frame 10 at game
    // time 2.0, a delay of 0.5 is due at 2.5 and not before frame 11. The name is looked up when
    // the call runs, so it may be exposed after this.
    const auto& c = e.scheduler().clock();
    e.delayed_.push_back({Ref<Component>(this), std::string(name),
                          c.gameTime + std::max(0.0, delay), c.frame + 1, false});
}

void Component::cancelInvoke() { engine().cancelInvokes(this, {}, true); }
void Component::cancelInvoke(std::string_view name) { engine().cancelInvokes(this, name, false); }
bool Component::isInvoking(std::string_view name) const { return engine().invoking(this, name); }

}  // namespace tq
