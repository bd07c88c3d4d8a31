/*
 * Opens a library by trying its file names in order, then has the bind callback fill in the
 * function pointers. The outcome stays in loaded_ and failure_, so a failed load is not tried
 * again.
 */
#include "platform/sdl/loaded_library.h"

#include <SDL.h>

namespace platform {

bool LoadedLibrary::load(std::string* error) {
    if (!loaded_ && failure_.empty()) {
        void* library = nullptr;
#ifndef __EMSCRIPTEN__
        std::string reasons;
        for (const char* file : files_) {
            if ((library = SDL_LoadObject(file))) break;
            reasons += (reasons.empty() ? "" : "; ") + std::string(SDL_GetError());
        }
        if (!library) failure_ = std::string("cannot load ") + what_ + ": " + reasons;
#endif
        // Under __EMSCRIPTEN__ no file is opened, so failure_ is still empty here and binding runs
        // with a null library.
        if (failure_.empty()) {
            std::string missing;
            bind_(library, missing);
            if (!missing.empty()) failure_ = std::string(what_) + " has no " + missing;
        }
        loaded_ = failure_.empty();
    }
    if (!loaded_ && error) *error = failure_;
    return loaded_;
}

void* librarySymbol(void* library, const char* symbol, std::string* missing) {
    void* address = library ? SDL_LoadFunction(library, symbol) : nullptr;
    if (!address && missing && missing->empty()) *missing = symbol;
    return address;
}

}  // namespace platform
