#include "platform/sdl/loaded_library.h"

#include <SDL.h>

namespace platform {

void* openLibrary(std::initializer_list<const char*> names, std::string* error) {
    std::string reasons;
    for (const char* name : names) {
        if (void* handle = SDL_LoadObject(name)) return handle;
        reasons += (reasons.empty() ? "" : "; ") + std::string(SDL_GetError());
    }
    if (error) *error = reasons;
    return nullptr;
}

void* librarySymbol(void* library, const char* symbol, std::string* missing) {
    void* address = library ? SDL_LoadFunction(library, symbol) : nullptr;
    if (!address && missing && missing->empty()) *missing = symbol;
    return address;
}

}  // namespace platform
