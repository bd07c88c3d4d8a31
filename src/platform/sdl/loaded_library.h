#pragma once
// Libraries the game needs only for some runs (sound, and art not yet in the raster cache) are
// loaded when first needed, not when the program starts: a headless run or a warm start then
// never maps them, nor the dozen libraries they bring. Each such library is a list of function
// pointers that share the library's own names, declared in namespace platform, so the code that
// calls them reads as plain calls into the library.
#include <string>

namespace platform {

// Opens the first of `names` that loads and keeps it for the life of the program; returns its
// handle, or nullptr with the reason.
void* openLibrary(std::initializer_list<const char*> names, std::string* error);
// The address of `symbol` in `library`, or nullptr (and `missing` set to it).
void* librarySymbol(void* library, const char* symbol, std::string* missing);

}  // namespace platform

// The browser's build links these libraries in: a pointer is set to the function itself.
#ifdef __EMSCRIPTEN__
#define ECHO_BIND_FUNCTION(library, name, missing) name = &::name;
#else
#define ECHO_BIND_FUNCTION(library, name, missing) \
    name = reinterpret_cast<decltype(name)>(::platform::librarySymbol(library, #name, &missing));
#endif
#define ECHO_DECLARE_FUNCTION(name) inline decltype(&::name) name = nullptr;
