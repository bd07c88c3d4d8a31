// Full screen that no window manager takes: the window keeps its size, and the game must lay out
// for that size rather than the screen's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sdl/sdl_window.h"

namespace platform {
namespace {

// A shown window on the offscreen driver (no display needed), whose full screen is its desktop.
std::unique_ptr<SdlWindow> openWindow() {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    WindowOptions options;
    options.width = 320;
    options.height = 180;
    options.headless = false;
    options.vsync = false;
    std::string error;
    auto window = SdlWindow::open(options, &error);
    EXPECT_TRUE(window) << error;
    return window;
}

void frames(SdlWindow& window, int count) {
    for (int i = 0; i < count; ++i) {
        RawInput in;
        window.pollEvents(in);
    }
}

TEST(FullScreen, AWindowThatStaysItsSizeLeavesFullScreenAndIsLaidOutForItsRealSize) {
    auto window = openWindow();
    ASSERT_TRUE(window);
    // As on an X server with no window manager: the request changes what SDL reports, not the
    // window.
    window->setRealSizeProbe([] { return Vec2{320, 180}; });
    window->setFullScreen(true);
    ASSERT_TRUE(window->fullScreen());
    ASSERT_GT(window->renderer().pixelSize().x, 320);
    frames(*window, 120);
    EXPECT_FALSE(window->fullScreen());
    EXPECT_EQ(window->renderer().pixelSize().x, 320);
    EXPECT_EQ(window->renderer().pixelSize().y, 180);
}

TEST(FullScreen, AWindowThatGrowsStaysInFullScreen) {
    auto window = openWindow();
    ASSERT_TRUE(window);
    window->setFullScreen(true);
    const Vec2 screen = window->renderer().pixelSize();
    // A window manager that takes a few frames to make it full screen.
    int asked = 0;
    window->setRealSizeProbe([&] { return ++asked < 5 ? Vec2{320, 180} : screen; });
    frames(*window, 120);
    EXPECT_TRUE(window->fullScreen());
    EXPECT_EQ(window->renderer().pixelSize().x, screen.x);
}

}  // namespace
}  // namespace platform
