/*
 * Turns a change between foreground and background into one pass over sound, progress store and
 * engine, and drops a repeat first so that the saved sound pause is not overwritten by the pause
 * set here.
 */
#include "app/lifecycle.h"

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"

namespace tq::app {

void AppLifecycle::setBackground(bool background) {
    if (background == background_) return;
    background_ = background;
    audio::AudioSystem& sound = audio::AudioSystem::of(engine_);
    if (background) {
        // Read before the next line pauses the listener, or coming back would leave the sound
        // paused.
        soundWasPaused_ = sound.listenerPaused();
        sound.setListenerPaused(true);
        // A phone may end the app from here without another word.
        store_.flush();
        engine_.setApplicationPaused(true);
        if (store_.allWritten())
            engine_.log().info("app: in the background: sound paused, progress committed");
        else
            engine_.log().error("app: in the background: sound paused, some progress is not on "
                                "disk (the progress store said why)");
    } else {
        sound.setListenerPaused(soundWasPaused_);
        engine_.setApplicationPaused(false);
        engine_.log().info("app: back in the foreground");
    }
}

}  // namespace tq::app
