#pragma once
// SDK completions arrive on the SDK's threads; game state lives on the main
// thread. handOff() posts the work to the engine's main-thread queue, and it
// runs there only if its owner still exists: a completion for an object that
// a scene load has since destroyed is dropped.
//
// The Ref is copied, never compared or dereferenced, off the main thread.

#include <utility>

#include "platform/engine/main_thread_queue.h"
#include "platform/engine/ref.h"

namespace tq::ads {

template <class T, class F>
void handOff(MainThreadQueue& queue, const Ref<T>& owner, F&& work) {
    queue.post([owner, work = std::forward<F>(work)]() mutable {
        if (T* o = owner.get()) work(*o);
    });
}

}  // namespace tq::ads
