# Each rendered WAV clip is encoded to Ogg Vorbis beside it (Debian's vorbis-tools): the game loads
# the .ogg, about a tenth of the WAV. Whatever WAVs the renderer writes (clip_files) are encoded.
find_program(ECHOBAND_OGGENC oggenc)
if(NOT ECHOBAND_OGGENC)
  message(FATAL_ERROR "No oggenc: install the Debian package vorbis-tools")
endif()
# Quality 4 (about 128 kbit/s for stereo, less for mono) keeps the notes' attacks clean.
set(ECHOBAND_CLIP_QUALITY 4 CACHE STRING "oggenc quality of the shipped clips (-1 to 10)")

set(ogg_files)
foreach(wav IN LISTS clip_files)
  string(REGEX REPLACE "\\.wav$" ".ogg" ogg ${wav})
  list(APPEND ogg_files ${ogg})
  # A fixed stream serial, so the same WAV always gives the same bytes (and so the same
  # content-hashed name in the browser build).
  add_custom_command(
    OUTPUT ${ogg}
    COMMAND ${ECHOBAND_OGGENC} --quiet --quality ${ECHOBAND_CLIP_QUALITY} --serial 1 -o ${ogg} ${wav}
    DEPENDS ${wav}
    VERBATIM)
endforeach()
add_custom_target(clips_ogg ALL DEPENDS ${ogg_files})
add_dependencies(clips clips_ogg)
