#include "platform/sdl/image_library.h"

#include <mutex>

namespace platform {

namespace {

void bindImage([[maybe_unused]] void* library, std::string& missing) {
#define ECHO_BIND_IMAGE(name) ECHO_BIND_FUNCTION(library, name, missing)
    ECHO_IMAGE_FUNCTIONS(ECHO_BIND_IMAGE)
#undef ECHO_BIND_IMAGE
    if (missing.empty()) IMG_Init(IMG_INIT_PNG);
}

LoadedLibrary image("SDL2_image", {"libSDL2_image-2.0.so.0", "libSDL2_image.so"}, &bindImage);

}  // namespace

bool loadImageLibrary(std::string* error) {
    // The renderer's helper thread may be first to need it, while the main thread draws.
    static std::mutex loading;
    std::lock_guard<std::mutex> one(loading);
    return image.load(error);
}

}  // namespace platform
