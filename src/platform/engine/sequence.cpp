#include "platform/engine/sequence.h"

#include "platform/engine/component.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <exception>

namespace tq {

namespace {
// Absorbs float noise so that 90 frames of 1/60 s satisfy a 1.5 s wait.
constexpr double kTimeSlack = 1e-7;
}  // namespace

// --- Sequence ------------------------------------------------------------

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (handle_) handle_.destroy();
}

void Sequence::promise_type::unhandled_exception() {
    // Sequences are game logic: an escaping exception is a bug of ours.
    std::fputs("timberline: exception escaped a timed sequence\n", stderr);
    std::terminate();
}

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    SequenceTask* t = h.promise().task;
    t->done = true;
    ++t->scheduler->finished_;
    SequenceTask* p = t->parent;
    if (p && p->child == t) {
        p->child = nullptr;
        p->wait = WaitKind::None;
        if (t->parentSuspended && !p->stopped && !p->done)
            return p->handle;  // resume the awaiting one
    }
    return std::noop_coroutine();
}

bool Sequence::ChildAwaiter::await_suspend(Handle parent) {
    SequenceTask* pt = parent.promise().task;
    Scheduler& s = *pt->scheduler;
    SequenceTask* ct = s.add(child, pt->owner);
    childId = ct->id;
    ct->parent = pt;
    pt->child = ct;
    pt->wait = WaitKind::Child;
    s.resume(*ct);
    if (ct->done || pt->child != ct) {
        pt->child = nullptr;
        pt->wait = WaitKind::None;
        return false;  // finished synchronously: carry on without suspending
    }
    ct->parentSuspended = true;
    return true;
}

// --- awaitables ----------------------------------------------------------

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    SequenceTask* t = h.promise().task;
    const auto& c = t->scheduler->clock();
    t->wait = real ? WaitKind::RealTime : WaitKind::GameTime;
    t->due = (real ? c.realTime : c.gameTime) + seconds;
    t->frameDue = c.frame + 1;  // never resumes in the frame it started waiting
}

void WaitFrame::await_suspend(Sequence::Handle h) const {
    SequenceTask* t = h.promise().task;
    t->wait = WaitKind::Frame;
    t->frameDue = t->scheduler->clock().frame + 1;
}

void WaitUntil::await_suspend(Sequence::Handle h) {
    SequenceTask* t = h.promise().task;
    t->wait = WaitKind::Predicate;
    t->predicate = std::move(predicate);
    t->frameDue = t->scheduler->clock().frame + 1;
}

// --- Scheduler -----------------------------------------------------------

Scheduler::~Scheduler() {
    stopEverything();
    collect();
}

SequenceTask* Scheduler::add(Sequence::Handle h, const Ref<Component>& owner) {
    auto t = std::make_unique<SequenceTask>();
    t->handle = h;
    t->scheduler = this;
    t->owner = owner;
    t->owned = owner.get() != nullptr;
    t->id = nextId_++;
    h.promise().task = t.get();
    if (t->owned) {
        t->ownerKey = owner.get();
        byOwner_[t->ownerKey].push_back(t.get());
    }
    tasks_.push_back(std::move(t));
    return tasks_.back().get();
}

SequenceId Scheduler::start(Sequence seq, Component* owner) {
    if (!seq.valid()) return 0;
    SequenceTask* t = add(seq.release(), Ref<Component>(owner));
    SequenceId id = t->id;
    resume(*t);
    return id;
}

void Scheduler::resume(SequenceTask& t) {
    ++depth_;
    t.wait = WaitKind::None;
    t.handle.resume();
    --depth_;
}

void Scheduler::stopTask(SequenceTask& t) {
    if (t.stopped || t.done) return;
    t.stopped = true;
    ++finished_;
    if (t.child) stopTask(*t.child);  // what it awaits is part of it
    if (SequenceTask* p = t.parent; p && p->child == &t) {
        // The awaiting sequence resumes next frame as if this one had ended.
        p->child = nullptr;
        p->wait = WaitKind::Frame;
        p->frameDue = clock_.frame + 1;
    }
}

void Scheduler::stop(SequenceId id) {
    for (auto& t : tasks_)
        if (t->id == id) stopTask(*t);
}

void Scheduler::stopAll(const Component* owner) {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) return;
    // stopTask adds and frees nothing: the list stays as it is meanwhile.
    for (SequenceTask* t : it->second)
        if (t->owner.get() == owner) stopTask(*t);
}

void Scheduler::stopEverything() {
    for (auto& t : tasks_) stopTask(*t);
}

bool Scheduler::running(SequenceId id) const {
    for (const auto& t : tasks_)
        if (t->id == id) return !t->done && !t->stopped;
    return false;
}

std::size_t Scheduler::count() const {
    return static_cast<std::size_t>(std::count_if(
        tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->done && !t->stopped; }));
}

std::size_t Scheduler::countFor(const Component* owner) const {
    return static_cast<std::size_t>(std::count_if(tasks_.begin(), tasks_.end(), [&](const auto& t) {
        return !t->done && !t->stopped && t->owner.get() == owner;
    }));
}

void Scheduler::resumeDue(const Clock& now) {
    clock_ = now;
    // Sequences started during this pass already ran their first slice.
    const std::size_t n = tasks_.size();
    for (std::size_t i = 0; i < n; ++i) {
        SequenceTask& t = *tasks_[i];
        if (t.done || t.stopped) continue;
        if (t.owned && !t.owner) {  // owner destroyed without stopping us
            stopTask(t);
            continue;
        }
        bool due = false;
        switch (t.wait) {
            case WaitKind::GameTime:
                due = now.frame >= t.frameDue && now.gameTime + kTimeSlack >= t.due;
                break;
            case WaitKind::RealTime:
                due = now.frame >= t.frameDue && now.realTime + kTimeSlack >= t.due;
                break;
            case WaitKind::Frame:
                due = now.frame >= t.frameDue;
                break;
            case WaitKind::Predicate:
                due = now.frame >= t.frameDue && t.predicate();
                break;
            case WaitKind::Child:
            case WaitKind::None:
                break;
        }
        if (due) {
            t.predicate = nullptr;
            resume(t);
        }
    }
    collect();
}

void Scheduler::collect() {
    if (depth_ > 0 || finished_ == 0) return;
    finished_ = 0;
    auto dead = [](const std::unique_ptr<SequenceTask>& t) { return t->done || t->stopped; };
    for (auto& t : tasks_) {
        if (!dead(t)) continue;
        // Unlink so that nothing points at a freed task.
        if (t->parent && t->parent->child == t.get()) t->parent->child = nullptr;
        if (t->child && t->child->parent == t.get()) t->child->parent = nullptr;
    }
    for (auto& t : tasks_) {
        if (!dead(t)) continue;
        t->handle.destroy();
        if (!t->owned) continue;
        auto it = byOwner_.find(t->ownerKey);
        if (it == byOwner_.end()) continue;
        std::erase(it->second, t.get());
        if (it->second.empty()) byOwner_.erase(it);
    }
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), dead), tasks_.end());
}

}  // namespace tq
