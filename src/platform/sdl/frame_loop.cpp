/*
 * Calls frame until it returns false, then returns the result of finish.
 */
#include "engine/core/frame_loop.h"

namespace platform {

int runFrameLoop(FrameLoop loop) {
    while (loop.frame()) {
    }
    return loop.finish();
}

bool platformPrefersReducedMotion() {
    return false;
}

bool platformCanQuit() {
    return true;
}

}  // namespace platform
