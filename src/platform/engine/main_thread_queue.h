#pragma once
// Work handed to the main thread by other threads (advert SDK completions).
// post() may be called from any thread; drain() runs on the main thread once
// a frame, in the order things were posted.

#include <functional>
#include <mutex>
#include <vector>

namespace tq {

class MainThreadQueue {
  public:
    void post(std::function<void()> fn);
    // Runs what was posted before the call; work posted meanwhile waits a frame.
    std::size_t drain();
    std::size_t pending() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace tq
