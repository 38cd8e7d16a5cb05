/*
 * Declares the interface through which the game starts a video advert network, loads a placement
 * and shows it. The three requests return nothing; each takes a shared listener, and the outcome
 * comes back as a call on it. Failures carry an error of the kind that belongs to that request,
 * plus a message text.
 */
#pragma once
// The video advert network: full-screen videos on named placements. Its
// listener calls arrive on a thread of the network's choosing. Listeners are
// shared: the network keeps them for as long as it may call them.

#include <memory>
#include <string>

namespace tq::ads {

enum class VideoInitError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class VideoLoadError { Unknown, Initialize, Internal, InvalidArgument, NoFill, Timeout };
enum class VideoShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    Internal
};
enum class ShowCompletionState { Skipped, Completed, Indeterminate };
const char* toString(ShowCompletionState state);

class VideoInitializationListener {
  public:
    virtual ~VideoInitializationListener() = default;
    virtual void onInitializationComplete() = 0;
    virtual void onInitializationFailed(VideoInitError error, const std::string& message) = 0;
};

class VideoLoadListener {
  public:
    virtual ~VideoLoadListener() = default;
    // The placement comes back with the answer, so one listener can serve several loads and tell
    // them apart.
    virtual void onAdLoaded(const std::string& placement) = 0;
    virtual void onFailedToLoad(const std::string& placement, VideoLoadError error,
                                const std::string& message) = 0;
};

// Separate from the load listener, yet its method names do not clash with that one's, so a single
// object can implement both and be passed to load() and show() alike.
class VideoShowListener {
  public:
    virtual ~VideoShowListener() = default;
    virtual void onShowFailure(const std::string& placement, VideoShowError error,
                               const std::string& message) = 0;
    virtual void onShowStart(const std::string& placement) = 0;
    virtual void onShowClick(const std::string& placement) = 0;
    virtual void onShowComplete(const std::string& placement, ShowCompletionState state) = 0;
};

class VideoNetwork {
  public:
    // Virtual, so that an implementation can be destroyed through a pointer to this interface.
    virtual ~VideoNetwork() = default;
    virtual bool isInitialized() const = 0;
    virtual void initialize(const std::string& gameId, bool testMode,
                            std::shared_ptr<VideoInitializationListener> listener) = 0;
    virtual void load(const std::string& placement,
                      std::shared_ptr<VideoLoadListener> listener) = 0;
    virtual void show(const std::string& placement,
                      std::shared_ptr<VideoShowListener> listener) = 0;
};

}  // namespace tq::ads
