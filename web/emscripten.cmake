# The browser build's toolchain side: libraries from the prefix that web/build-prefix.sh makes,
# exceptions everywhere (the frame loop and the coroutines rely on them), the coroutine shim.
set(ECHOBAND_WEB_PREFIX "" CACHE PATH "The prefix web/build-prefix.sh built")
if(NOT EXISTS "${ECHOBAND_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "ECHOBAND_WEB_PREFIX (${ECHOBAND_WEB_PREFIX}) holds no libSDL2.a: run "
    "web/build-prefix.sh PREFIX first (make web does)")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${ECHOBAND_WEB_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${ECHOBAND_WEB_PREFIX})

# Where emcc links the page, before web/publish.py publishes it into ECHOBAND_WEB_OUT.
set(ECHOBAND_PAGE_LINKED ${CMAKE_BINARY_DIR}/page-linked)
# Code for a small download: -Os gave a 3.06 MB wasm (0.86 MB gzipped) where -O3 gave 3.23 MB
# (0.94); -Oz cut the raw size to 2.65 MB but gzipped only 4 kB below -Os, and its start on the
# loopback was some 10% slower. Frames per second were the same for all three (docs/performance.md).
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/web/include)

# The same target names the desktop build gets from pkg-config.
set(P ${ECHOBAND_WEB_PREFIX})
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${P}/include/SDL2 ${P}/include)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${P}/lib/libSDL2.a)
add_library(PkgConfig::SDL2_TTF INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2_TTF INTERFACE ${P}/lib/libSDL2_ttf.a ${P}/lib/libfreetype.a
  PkgConfig::SDL2)
add_library(PkgConfig::SDL2_IMAGE INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2_IMAGE INTERFACE ${P}/lib/libSDL2_image.a PkgConfig::SDL2)
# emscripten's own OpenAL, over Web Audio.
add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
target_link_options(PkgConfig::OPENAL INTERFACE -lopenal)

set(ECHOBAND_BENCH OFF CACHE BOOL "" FORCE)

# Tests run under node with the machine's files (NODERAWFS); the desktop build renders the clips.
add_custom_target(clips)
set(ECHOBAND_TESTS_UNDER_NODE ON)
