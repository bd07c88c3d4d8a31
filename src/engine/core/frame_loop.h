#pragma once
// Who drives the frames: on the desktop a plain loop, in the browser its animation frames. The game
// is owned on the heap by the hooks, because in the browser main() returns before the first frame.
#include <functional>
#include <string>

namespace platform {

struct FrameLoop {
    std::function<bool()> frame;  // one frame; false when the program is to end
    std::function<int()> finish;  // after the last frame: the exit status
    // The game's state as JSON, for the page's tests and tools (browser only).
    std::function<std::string()> state;
    // The page was hidden (true) or shown again; the game holds still meanwhile (browser only).
    std::function<void(bool)> hidden;
    // The index of the scene on screen, so the page can keep its own controls off the game's
    // (browser only).
    std::function<int()> scene;
    // Whether the game is paused (its pause panel open), so the page lets the screen sleep
    // meanwhile (browser only).
    std::function<bool()> paused;
    // The browser's back button or gesture: the game takes it as the back key (browser only).
    std::function<void()> back;
};

// Runs frame() until it returns false, then finish(). On the desktop this returns finish()'s
// status; in the browser it returns at once and the browser calls frame() on every animation frame.
int runFrameLoop(FrameLoop loop);

// Runs background() beside foreground() and returns once both are done: on a second thread on the
// desktop, one after the other in the browser. An exception from either is rethrown here, after
// both have ended. The two must share nothing while they run.
void runAlongside(const std::function<void()>& background, const std::function<void()>& foreground);
// False where runAlongside runs the two one after the other (the browser).
bool platformRunsAlongside();

// True where the program can end itself (the desktop); a browser tab is closed by its user.
bool platformCanQuit();
// Whether the system asks for less motion on screen (the browser's prefers-reduced-motion).
bool platformPrefersReducedMotion();

}  // namespace platform
