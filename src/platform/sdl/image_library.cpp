#include "platform/sdl/image_library.h"

namespace platform {

bool loadImageLibrary(std::string* error) {
    static bool loaded = false;
    static std::string failure;
    if (!loaded && failure.empty()) {
        std::string missing, why;
        void* library = nullptr;
#ifndef __EMSCRIPTEN__
        library = openLibrary({"libSDL2_image-2.0.so.0", "libSDL2_image.so"}, &why);
        if (!library) failure = "cannot load SDL2_image: " + why;
#endif
        if (failure.empty()) {
#define ECHO_BIND_IMAGE(name) ECHO_BIND_FUNCTION(library, name, missing)
            ECHO_IMAGE_FUNCTIONS(ECHO_BIND_IMAGE)
#undef ECHO_BIND_IMAGE
            if (!missing.empty()) failure = "SDL2_image has no " + missing;
        }
        (void)library;
        loaded = failure.empty();
        if (loaded) IMG_Init(IMG_INIT_PNG);
    }
    if (!loaded && error) *error = failure;
    return loaded;
}

}  // namespace platform
