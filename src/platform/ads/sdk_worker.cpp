/*
 * Runs queued answers in batches, either on the calling thread or on a worker that the caller
 * waits for. In the threaded build mutex_ guards both lists and both counters: flush() raises
 * asked_, and the worker runs the batch and then brings finished_ up to it. The destructor flushes
 * before it stops the worker.
 */
#include "platform/ads/sdk_worker.h"

namespace tq::ads {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)

SdkWorker::SdkWorker() = default;
SdkWorker::~SdkWorker() { flush(); }

void SdkWorker::deliver(std::function<void()> answer) { queued_.push_back(std::move(answer)); }

void SdkWorker::flush() {
    std::vector<std::function<void()>> batch;
    batch.swap(queued_);  // answers queued by these wait for the next flush
    for (auto& fn : batch) fn();
}

#else

SdkWorker::SdkWorker() : thread_([this] { run(); }) {}

SdkWorker::~SdkWorker() {
    flush();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SdkWorker::deliver(std::function<void()> answer) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(answer));
}

void SdkWorker::flush() {
    std::unique_lock lock(mutex_);
    if (queued_.empty()) return;
    batch_.swap(queued_);
    const std::uint64_t ticket = ++asked_;
    wake_.notify_one();
    done_.wait(lock, [&] { return finished_ >= ticket; });
}

void SdkWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A wake-up sent before this wait is not lost, because the counters are checked before
        // sleeping.
        wake_.wait(lock, [&] { return stopping_ || finished_ < asked_; });
        if (finished_ < asked_) {
            std::vector<std::function<void()>> work;
            work.swap(batch_);
            const std::uint64_t ticket = asked_;
            // Unlocked while the answers run: an answer may call deliver(), which takes the same
            // mutex.
            lock.unlock();
            for (auto& fn : work) fn();
            lock.lock();
            finished_ = ticket;
            done_.notify_all();
            continue;
        }
        if (stopping_) return;
    }
}

#endif

}  // namespace tq::ads
