# The fonts cut down to the characters of the game's texts (subset_fonts.py), in the build folder.
# Debian's python3 carries fontTools (python3-fonttools); another python3 on the PATH may not.
find_program(ECHOBAND_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
execute_process(COMMAND ${ECHOBAND_PYTHON} -c "import fontTools.subset"
  RESULT_VARIABLE no_fonttools OUTPUT_QUIET ERROR_QUIET)
if(no_fonttools)
  message(FATAL_ERROR "${ECHOBAND_PYTHON} cannot import fontTools: install the Debian package "
    "python3-fonttools")
endif()

file(GLOB_RECURSE font_texts CONFIGURE_DEPENDS ${ECHOBAND_ASSET_DIR}/*.json
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h ${ECHOBAND_PO_DIR}/*.po)
add_custom_command(
  OUTPUT ${ECHOBAND_FONT} ${ECHOBAND_FONT_BOLD}
  COMMAND ${ECHOBAND_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/subset_fonts.py
          --assets ${ECHOBAND_ASSET_DIR} --sources ${CMAKE_SOURCE_DIR}/src
          --catalogs ${ECHOBAND_PO_DIR}
          --out ${CMAKE_BINARY_DIR}/fonts ${ECHOBAND_FULL_FONT} ${ECHOBAND_FULL_FONT_BOLD}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/subset_fonts.py ${font_texts} ${ECHOBAND_FULL_FONT} ${ECHOBAND_FULL_FONT_BOLD}
  COMMENT "Cutting the fonts down to the characters of the game's texts"
  VERBATIM)
add_custom_target(fonts ALL DEPENDS ${ECHOBAND_FONT} ${ECHOBAND_FONT_BOLD})
