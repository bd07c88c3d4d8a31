#include "platform/sdl/frame_loop.h"

#include <exception>
#include <thread>

namespace platform {

int runFrameLoop(FrameLoop loop) {
    while (loop.frame()) {
    }
    return loop.finish();
}

void runAlongside(const std::function<void()>& background,
                  const std::function<void()>& foreground) {
    std::exception_ptr behind, ahead;
    std::thread worker([&] {
        try {
            background();
        } catch (...) {
            behind = std::current_exception();
        }
    });
    try {
        foreground();
    } catch (...) {
        ahead = std::current_exception();
    }
    worker.join();
    if (ahead) std::rethrow_exception(ahead);
    if (behind) std::rethrow_exception(behind);
}

bool platformCanQuit() {
    return true;
}

}  // namespace platform
