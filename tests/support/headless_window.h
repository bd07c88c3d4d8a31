#pragma once
// A small window of the real SDL platform on the offscreen driver, for the tests that drive it.
#include <memory>
#include <string>

#include "platform/sdl/sdl_window.h"

namespace test {

// Opens a headless 320 x 180 window; on failure it is null and error says why.
inline std::unique_ptr<platform::SdlWindow> openHeadlessWindow(std::string* error) {
    platform::WindowOptions options;
    options.width = 320;
    options.height = 180;
    options.headless = true;
    return platform::SdlWindow::open(options, error);
}

}  // namespace test
