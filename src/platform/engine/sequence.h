#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Sequence InGameManager::CompleteIt() {
//       co_await wait(1.5);          // game seconds; frozen at time scale 0
//       ...
//   }
//   startSequence(CompleteIt());
//
// Awaitables: wait(s) game seconds, waitReal(s) real seconds, nextFrame(),
// until(pred) (tested once a frame), and another Sequence (started with the
// same owner; the awaiting one resumes when it ends or is stopped).
// A sequence runs synchronously up to its first suspension when started. It
// stops when its owner's object is deactivated or destroyed, or when the
// owner stops it. Stopped frames are destroyed between frames, never while
// running.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/ref.h"

namespace tq {

class Component;
class Scheduler;

// Identifies a started sequence; 0 is "none".
using SequenceId = std::uint64_t;

enum class WaitKind : std::uint8_t { None, GameTime, RealTime, Frame, Predicate, Child };

// A started sequence as the scheduler sees it. It lives in the coroutine's
// frame (the promise), so that starting one allocates the frame only.
struct SequenceTask {
    std::coroutine_handle<> handle;
    Scheduler* scheduler = nullptr;
    Ref<Component> owner;  // whose list below holds this task
    // The owner's list of its tasks, linked through them (newest first), so
    // that stopping an owner's sequences (every enabling and hiding does)
    // walks only its own and starting one costs no lookup.
    SequenceTask* prevOfOwner = nullptr;
    SequenceTask* nextOfOwner = nullptr;
    SequenceTask* parent = nullptr;  // the task awaiting this one
    SequenceTask* child = nullptr;   // the task this one awaits
    SequenceId id = 0;
    double due = 0.0;
    std::uint64_t frameDue = 0;
    std::function<bool()> predicate;
    WaitKind wait = WaitKind::None;
    bool owned = false;  // false for engine-level sequences without an owner
    bool parentSuspended = false;
    bool done = false;
    bool stopped = false;
};

class [[nodiscard]] Sequence {
  public:
    struct promise_type {
        SequenceTask task;


        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    bool valid() const { return static_cast<bool>(handle_); }
    // Hands the coroutine over to the scheduler.
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

    // co_await of a sequence inside another sequence: start it, wait for its end.
    struct ChildAwaiter {
        Handle child;
        SequenceId childId = 0;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{release()}; }

  private:
    Handle handle_;
};

// Awaitables ------------------------------------------------------------
struct WaitSeconds {
    double seconds;
    bool real;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

// Game seconds; never ends while the time scale is 0.
inline WaitSeconds wait(double seconds) { return {seconds, false}; }
// Real (unscaled) seconds.
inline WaitSeconds waitReal(double seconds) { return {seconds, true}; }
// Resumes in the next frame's sequence phase.
inline WaitFrame nextFrame() { return {}; }
// Resumes in the first sequence phase in which pred() holds.
inline WaitUntil until(std::function<bool()> pred) { return {std::move(pred)}; }

// Runs every started sequence of every component; owned by the engine.
class Scheduler {
  public:
    struct Clock {
        double gameTime = 0.0;
        double realTime = 0.0;
        std::uint64_t frame = 0;
    };

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    SequenceId start(Sequence seq, Component* owner);
    void stop(SequenceId id);
    void stopAll(const Component* owner);
    bool running(SequenceId id) const;
    std::size_t count() const;
    std::size_t countFor(const Component* owner) const;

    // Resumes every sequence that is due, in the order they were started.
    void resumeDue(const Clock& now);
    // Destroys finished and stopped frames; safe only between resumes.
    void collect();
    void stopEverything();

    const Clock& clock() const { return clock_; }
    void setClock(const Clock& c) { clock_ = c; }

  private:
    friend struct Sequence::ChildAwaiter;
    friend struct Sequence::promise_type::FinalAwaiter;
    SequenceTask* add(Sequence::Handle h, const Ref<Component>& owner);
    void stopTask(SequenceTask& t);
    void resume(SequenceTask& t);

    SequenceTask* find(SequenceId id) const;
    void unlink(SequenceTask& t);

    // Start order, which is also id order; the tasks live in their frames.
    std::vector<SequenceTask*> tasks_;
    std::vector<SequenceTask*> dead_;  // collect's scratch, kept for its room
    std::size_t live_ = 0;             // neither done nor stopped
    std::size_t finished_ = 0;         // done or stopped since the last collect
    SequenceId nextId_ = 1;
    Clock clock_;
    int depth_ = 0;
};

}  // namespace tq
