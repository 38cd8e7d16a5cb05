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
    SequenceTask* t = &h.promise().task;
    if (!t->stopped) --t->scheduler->live_;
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
    SequenceTask* pt = &parent.promise().task;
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
    SequenceTask* t = &h.promise().task;
    const auto& c = t->scheduler->clock();
    t->wait = real ? WaitKind::RealTime : WaitKind::GameTime;
    t->due = (real ? c.realTime : c.gameTime) + seconds;
    t->frameDue = c.frame + 1;  // never resumes in the frame it started waiting
}

void WaitFrame::await_suspend(Sequence::Handle h) const {
    SequenceTask* t = &h.promise().task;
    t->wait = WaitKind::Frame;
    t->frameDue = t->scheduler->clock().frame + 1;
}

void WaitUntil::await_suspend(Sequence::Handle h) {
    SequenceTask* t = &h.promise().task;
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
    SequenceTask* t = &h.promise().task;
    t->handle = h;
    t->scheduler = this;
    t->owner = owner;
    t->id = nextId_++;
    if (Component* o = owner.get()) {
        t->owned = true;
        t->nextOfOwner = o->sequences_;
        if (o->sequences_) o->sequences_->prevOfOwner = t;
        o->sequences_ = t;
    }
    tasks_.push_back(t);
    ++live_;
    return t;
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
    --live_;
    ++finished_;
    if (t.child) stopTask(*t.child);  // what it awaits is part of it
    if (SequenceTask* p = t.parent; p && p->child == &t) {
        // The awaiting sequence resumes next frame as if this one had ended.
        p->child = nullptr;
        p->wait = WaitKind::Frame;
        p->frameDue = clock_.frame + 1;
    }
}

SequenceTask* Scheduler::find(SequenceId id) const {
    // Ids grow with every start and tasks_ keeps start order.
    auto it = std::lower_bound(tasks_.begin(), tasks_.end(), id,
                               [](const SequenceTask* t, SequenceId v) { return t->id < v; });
    return it != tasks_.end() && (*it)->id == id ? *it : nullptr;
}

void Scheduler::stop(SequenceId id) {
    if (SequenceTask* t = find(id)) stopTask(*t);
}

void Scheduler::stopAll(const Component* owner) {
    // stopTask adds and frees nothing: the list stays as it is meanwhile.
    for (SequenceTask* t = owner->sequences_; t; t = t->nextOfOwner) stopTask(*t);
}

void Scheduler::stopEverything() {
    for (SequenceTask* t : tasks_) stopTask(*t);
}

bool Scheduler::running(SequenceId id) const {
    const SequenceTask* t = find(id);
    return t && !t->done && !t->stopped;
}

std::size_t Scheduler::count() const { return live_; }

std::size_t Scheduler::countFor(const Component* owner) const {
    return static_cast<std::size_t>(std::count_if(tasks_.begin(), tasks_.end(), [&](const auto* t) {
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

void Scheduler::unlink(SequenceTask& t) {
    // Nothing may point at a task once its frame is gone.
    if (t.parent && t.parent->child == &t) t.parent->child = nullptr;
    if (t.child && t.child->parent == &t) t.child->parent = nullptr;
    if (!t.owned) return;
    if (t.nextOfOwner) t.nextOfOwner->prevOfOwner = t.prevOfOwner;
    if (t.prevOfOwner)
        t.prevOfOwner->nextOfOwner = t.nextOfOwner;
    else if (Component* o = t.owner.get())  // a freed owner's list went with it
        o->sequences_ = t.nextOfOwner;
}

void Scheduler::collect() {
    if (depth_ > 0 || finished_ == 0) return;
    finished_ = 0;
    // The living stay in order; the dead leave tasks_ before any frame goes,
    // so that what a frame's locals do as they die finds only living tasks.
    std::vector<SequenceTask*> dead;
    dead.swap(dead_);
    std::size_t keep = 0;
    for (SequenceTask* t : tasks_) {
        if (t->done || t->stopped)
            dead.push_back(t);
        else
            tasks_[keep++] = t;
    }
    tasks_.resize(keep);
    // Every link first: a child still names a parent that has forgotten it.
    for (SequenceTask* t : dead) unlink(*t);
    for (SequenceTask* t : dead) t->handle.destroy();
    dead.clear();
    if (dead_.capacity() < dead.capacity()) dead_.swap(dead);
}

}  // namespace tq
