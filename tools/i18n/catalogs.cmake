# The message catalogs: po/<language>.po compiled by gettext's msgfmt into <build>/locale, where
# the game reads them (src/engine/ui/messages.h); the browser's data package and an install carry
# the same files.
find_program(ECHOBAND_MSGFMT msgfmt PATHS /usr/bin NO_CMAKE_FIND_ROOT_PATH
  DOC "gettext's msgfmt (Debian's gettext): compiles the message catalogs")
if(NOT ECHOBAND_MSGFMT)
  message(FATAL_ERROR "No msgfmt: install the Debian package gettext")
endif()
set(ECHOBAND_PO_DIR ${CMAKE_SOURCE_DIR}/po)
file(GLOB ECHOBAND_PO_FILES CONFIGURE_DEPENDS ${ECHOBAND_PO_DIR}/*.po)
set(ECHOBAND_CATALOGS)
foreach(po ${ECHOBAND_PO_FILES})
  get_filename_component(lang ${po} NAME_WE)
  set(mo ${ECHOBAND_LOCALE_DIR}/${lang}.mo)
  # --check refuses a translation that drops or changes a {placeholder}.
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ECHOBAND_LOCALE_DIR}
    COMMAND ${ECHOBAND_MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${lang} texts"
    VERBATIM)
  list(APPEND ECHOBAND_CATALOGS ${mo})
endforeach()
add_custom_target(catalogs ALL DEPENDS ${ECHOBAND_CATALOGS})
