#pragma once
// Behaviour attached to a scene object. The engine calls, in this order:
//   onCreate   once, the first time the object is active in the hierarchy
//              (an object that starts hidden is not created until shown);
//   onEnable   every time the component becomes active (enabled and its
//              object active in the hierarchy);
//   onStart    once, before the first update;
//   update     every frame while active; then lateUpdate after every
//              update, sequence and simulation step of the frame;
//   onDisable  every time it stops being active;
//   onDestroy  once, when it or its object is destroyed (created ones only).
// Within a phase components run in the order they were created.
// Timed sequences stop when the object is deactivated or destroyed (not when
// only the component is disabled). Delayed calls run on game time whether or
// not the object is active, and end with the component.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/sequence.h"
#include "platform/engine/type_id.h"

namespace tq {

class Engine;
class GameObject;
class Transform;
class Input;
class Log;
class Random;
class LocalClock;
class ProgressStore;
struct Time;

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;

    // Shortcuts to the engine's services.
    Time& time() const;
    Log& log() const;
    Input& input() const;
    Random& random() const;
    LocalClock& clock() const;
    ProgressStore& store() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return active_; }
    bool destroyed() const { return destroyed_; }

    // --- timed sequences (see sequence.h). Starting one on a hidden object
    // logs an error and returns 0.
    SequenceId startSequence(Sequence seq);
    void stopSequence(SequenceId id);
    void stopAllSequences();
    bool sequenceRunning(SequenceId id) const;

    // --- operations by name: delayed calls and button bindings reach the
    // component through what it exposes.
    void expose(std::string name, std::function<void()> fn);
    bool hasOperation(std::string_view name) const;
    // Runs the named operation now; an unknown name logs an error.
    bool call(std::string_view name);
    // Runs the named operation after `delay` game seconds.
    void invoke(std::string_view name, double delay);
    void cancelInvoke();
    void cancelInvoke(std::string_view name);
    bool isInvoking(std::string_view name) const;

  protected:
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    // The base versions tell the engine that this component has none, so
    // that later frames pass over it without a call (an override that
    // chains to them would be passed over too: do not chain).
    virtual void update();
    virtual void lateUpdate();
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // The application was sent to the background or lost focus (true), or
    // came back (false); heard by active components, in creation order.
    virtual void onApplicationPause(bool /*paused*/) {}

  private:
    friend class Engine;
    friend class GameObject;
    friend class Scheduler;

    GameObject* owner_ = nullptr;
    std::vector<std::pair<std::string, std::function<void()>>> operations_;
    bool enabled_ = true;
    bool created_ = false;
    bool active_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool startedSequences_ = false;  // ever; stopping none skips the scheduler's lookup
    SequenceTask* sequences_ = nullptr;  // its started ones not yet freed, newest first
    std::size_t index_ = 0;    // slot in the engine's list of created components
    std::uint64_t order_ = 0;  // attach order, the key in the engine's per-type lists
    std::uint32_t typeId_ = 0;  // of the most derived type (type_id.h), set when added
};

}  // namespace tq
