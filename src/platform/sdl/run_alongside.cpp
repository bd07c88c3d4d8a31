/*
 * Runs two pieces of work to their end, on two threads where the build has them, then rethrows a
 * failure on the caller's thread.
 */
#include <exception>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

#include "engine/core/frame_loop.h"

namespace platform {

void runAlongside(const std::function<void()>& background,
                  const std::function<void()>& foreground) {
    std::exception_ptr behind, ahead;
    // An exception escaping a thread's function would terminate the program.
    auto guarded = [](const std::function<void()>& work, std::exception_ptr& fault) {
        try {
            work();
        } catch (...) {
            fault = std::current_exception();
        }
    };
#ifdef __EMSCRIPTEN__
    // The page's build has no threads: the two run one after the other.
    guarded(background, behind);
    guarded(foreground, ahead);
#else
    std::thread worker([&] { guarded(background, behind); });
    guarded(foreground, ahead);
    // The worker writes behind, so it is read only after the join.
    worker.join();
#endif
    // If both threw, the foreground's exception wins and the background's is dropped.
    if (ahead) std::rethrow_exception(ahead);
    if (behind) std::rethrow_exception(behind);
}

bool platformRunsAlongside() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

}  // namespace platform
