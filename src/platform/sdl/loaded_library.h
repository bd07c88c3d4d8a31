#pragma once
// Libraries the game needs only for some runs (sound, and art not yet in the raster cache) are
// loaded when first needed, not when the program starts: a headless run or a warm start then
// never maps them, nor the dozen libraries they bring. Each such library is a list of function
// pointers that share the library's own names, declared in namespace platform, so the code that
// calls them reads as plain calls into the library.
#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

// One library loaded at most once for the life of the program.
class LoadedLibrary {
public:
    // Sets the function pointers from the opened library; names the first one missing.
    using Bind = void (*)(void* library, std::string& missing);
    LoadedLibrary(const char* what, std::initializer_list<const char*> files, Bind bind)
        : what_(what), files_(files), bind_(bind) {}
    // Opens the first of the files that loads and binds it; later calls give the first call's
    // answer. False, with the reason, when the library is not on this machine.
    bool load(std::string* error);

private:
    const char* what_;
    std::vector<const char*> files_;
    Bind bind_;
    bool loaded_ = false;
    std::string failure_;
};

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
