/*
 * Opens OpenAL and binds its function pointers on the first call, keeping the outcome in two
 * statics so that later calls repeat that answer, failure included.
 */
#include "platform/sdl/openal_library.h"

namespace platform {

bool loadOpenAl(std::string* error) {
    static bool loaded = false;
    static std::string failure;
    if (!loaded && failure.empty()) {
        std::string missing, why;
        void* library = nullptr;
#ifndef __EMSCRIPTEN__
        library = openLibrary({"libopenal.so.1", "libopenal.so"}, &why);
        if (!library) failure = "cannot load OpenAL Soft: " + why;
#endif
        if (failure.empty()) {
#define ECHO_BIND_OPENAL(name) ECHO_BIND_FUNCTION(library, name, missing)
            // One missing function fails the whole load, though pointers already found stay set.
            ECHO_OPENAL_FUNCTIONS(ECHO_BIND_OPENAL)
#undef ECHO_BIND_OPENAL
            if (!missing.empty()) failure = "OpenAL Soft has no " + missing;
        }
        (void)library;
        loaded = failure.empty();
    }
    if (!loaded && error) *error = failure;
    return loaded;
}

}  // namespace platform
