// The browser's frame loop, the page's hooks into the game, and saves made durable in IndexedDB.
#include <emscripten.h>

#include <memory>
#include <string>

#include "engine/storage/files.h"
#include "engine/core/log.h"
#include "engine/core/frame_loop.h"

namespace platform {

namespace {

std::unique_ptr<FrameLoop> running;
std::string stateText;
bool finished = false;
bool shownFirst = false;
int shownScene = -1;
int shownPaused = -1;

void step(void*) {
    if (finished || !running) return;
    bool more = running->frame();
    if (!shownFirst) {
        shownFirst = true;
        EM_ASM({
            if (Module.onFirstFrame) Module.onFirstFrame();
        });
    }
    const int scene = running->scene ? running->scene() : -1;
    if (scene != shownScene) {
        shownScene = scene;
        EM_ASM(
            {
                if (Module.onScene) Module.onScene($0);
            },
            scene);
    }
    const int paused = running->paused && running->paused() ? 1 : 0;
    if (paused != shownPaused) {
        shownPaused = paused;
        EM_ASM(
            {
                if (Module.onPaused) Module.onPaused($0 != 0);
            },
            paused);
    }
    if (more) return;
    finished = true;
    emscripten_cancel_main_loop();
    int status = running->finish();
    // The page learns the status; the game stays in memory, so its state can still be read.
    EM_ASM(
        {
            if (Module.onGameFinished) Module.onGameFinished($0);
        },
        status);
}

// The page's IndexedDB copy of the data directory is brought up to date from memory. The browser
// writes it in the background; the game does not wait.
void persist(const std::string& path) {
    EM_ASM(
        {
            if (Module.persistFiles) Module.persistFiles(UTF8ToString($0));
        },
        path.c_str());
}

}  // namespace

int runFrameLoop(FrameLoop loop) {
    running = std::make_unique<FrameLoop>(std::move(loop));
    setFileChangedHook(&persist);
    EM_ASM({
        if (Module.onGameStarted) Module.onGameStarted();
    });
    // 0: the browser's own frame rate; false: main() returns now and the page goes on.
    emscripten_set_main_loop_arg(&step, nullptr, 0, false);
    return 0;
}

// clang-format off: the page's script is not C++.
bool platformPrefersReducedMotion() {
    return EM_ASM_INT({
        return typeof matchMedia === 'function' &&
               matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
    }) != 0;
}
// clang-format on

bool platformCanQuit() {
    return false;
}

}  // namespace platform

extern "C" {

// The game's state as JSON text, for the page (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* echoband_state() {
    using namespace platform;
    stateText = running && running->state ? running->state() : std::string("null");
    return stateText.c_str();
}

EMSCRIPTEN_KEEPALIVE void echoband_set_hidden(int hidden) {
    using namespace platform;
    if (running && running->hidden) running->hidden(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE void echoband_back() {
    using namespace platform;
    if (running && running->back) running->back();
}
}
