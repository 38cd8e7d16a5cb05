/*
 * Collects callbacks under a mutex and runs them in batches on the thread that calls drain.
 */
#include "platform/engine/main_thread_queue.h"

namespace tq {

void MainThreadQueue::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
}

std::size_t MainThreadQueue::drain() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(mutex_);
        work.swap(queue_);
    }
    // The lock is already released, so a callback may call post without deadlocking.
    for (auto& fn : work) fn();
    return work.size();
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace tq
