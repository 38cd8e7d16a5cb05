#pragma once
// The thread on which the desktop advert networks answer, as a phone SDK
// answers from its own. The main thread queues answers with deliver() and,
// once a frame, flush() has the worker run them while the main thread waits:
// each answer then reaches the main-thread queue in the same frame on every
// run, so a seeded headless run replays exactly. A page without threads
// (the browser without cross-origin isolation) runs them on the main thread
// at the same point of the frame, so its runs replay the same way.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tq::ads {

class SdkWorker {
  public:
    SdkWorker();
    // Runs what is still queued, then joins the thread.
    ~SdkWorker();
    SdkWorker(const SdkWorker&) = delete;
    SdkWorker& operator=(const SdkWorker&) = delete;

    // Any thread: queued for the next flush.
    void deliver(std::function<void()> answer);
    // Main thread: runs every queued answer on the worker and returns when
    // they are done. Answers queued by those answers wait for the next flush.
    void flush();
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    std::thread::id threadId() const { return std::this_thread::get_id(); }

  private:
    std::vector<std::function<void()>> queued_;
};
#else
    std::thread::id threadId() const { return thread_.get_id(); }

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::function<void()>> queued_, batch_;
    std::uint64_t asked_ = 0, finished_ = 0;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the rest exists
};
#endif

}  // namespace tq::ads
