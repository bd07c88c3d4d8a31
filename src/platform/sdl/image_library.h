#pragma once
// SDL2_image, loaded when a screenshot is saved or art is read that the raster cache does not
// hold (see loaded_library.h).
#include <SDL_image.h>

#include <string>

#include "platform/sdl/loaded_library.h"

#define ECHO_IMAGE_FUNCTIONS(X) \
    X(IMG_Init) X(IMG_Load) X(IMG_isSVG) X(IMG_LoadSizedSVG_RW) X(IMG_SavePNG) X(IMG_SavePNG_RW)

namespace platform {

ECHO_IMAGE_FUNCTIONS(ECHO_DECLARE_FUNCTION)

// Loads SDL2_image once, ready for PNG; false, with the reason, when it is not on this machine.
// Safe on any thread; call it before any of the library's functions.
bool loadImageLibrary(std::string* error);

}  // namespace platform
