# How the presets' native builds compile and link quickly: a faster linker and, where ccache is
# installed, a compiler cache in the user's cache folder. Neither changes what is built. Both are
# off unless asked for (CMakePresets.json asks), so a package build stays a plain one.
set(ECHOBAND_LINKER "" CACHE STRING
  "Linker for -fuse-ld= (mold, lld, gold, bfd; auto: mold, else lld, else the compiler's own)")
set(ECHOBAND_CCACHE OFF CACHE BOOL "Compile through ccache when it is installed")

if(NOT EMSCRIPTEN AND ECHOBAND_LINKER)
  set(linker ${ECHOBAND_LINKER})
  if(linker STREQUAL "auto")
    # mold links a test program five times faster than GNU ld (0.25 s against 1.3 s); lld is close.
    find_program(ECHOBAND_MOLD mold)
    find_program(ECHOBAND_LLD ld.lld)
    if(ECHOBAND_MOLD)
      set(linker mold)
    elseif(ECHOBAND_LLD)
      set(linker lld)
    else()
      set(linker "")
    endif()
  endif()
  if(linker)
    add_link_options(-fuse-ld=${linker})
  endif()
endif()

find_program(ECHOBAND_CCACHE_PROGRAM ccache)
if(ECHOBAND_CCACHE AND ECHOBAND_CCACHE_PROGRAM)
  if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(cache_home "$ENV{XDG_CACHE_HOME}")
  else()
    set(cache_home "$ENV{HOME}/.cache")
  endif()
  set(ECHOBAND_CCACHE_DIR "${cache_home}/echoband/ccache" CACHE PATH "Where ccache keeps its files")
  # Hits across fresh clones need paths relative to the tree (base_dir) and no working folder in
  # the hash (the debug info names the build folder); precompiled headers need the sloppiness
  # ccache documents for them.
  set(launcher env CCACHE_DIR=${ECHOBAND_CCACHE_DIR} CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
    CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=4G
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${ECHOBAND_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
