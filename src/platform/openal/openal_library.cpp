/*
 * Binds the OpenAL functions listed in the header's macro to whichever named library loads first,
 * with loadOpenAl reporting whether the load succeeded.
 */
#include "platform/openal/openal_library.h"

namespace platform {

namespace {

void bindOpenAl([[maybe_unused]] void* library, [[maybe_unused]] std::string& missing){
#define ECHO_BIND_OPENAL(name) ECHO_BIND_FUNCTION(library, name, missing)
    ECHO_OPENAL_FUNCTIONS(ECHO_BIND_OPENAL)
#undef ECHO_BIND_OPENAL
}

LoadedLibrary openAl("OpenAL Soft", {"libopenal.so.1", "libopenal.so"}, &bindOpenAl);

}  // namespace

bool loadOpenAl(std::string* error) {
    return openAl.load(error);
}

}  // namespace platform
