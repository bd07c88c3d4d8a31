# The browser build's steps after the page is linked, in the order they run. Included from the
# folder that makes the echoband target, where its post-build steps must be declared.
find_program(ECHOBAND_NODE NAMES node nodejs REQUIRED)
find_program(ECHOBAND_BROTLI brotli REQUIRED DOC "Debian's brotli: the page's precompressed .br files")

# The linked page into the served folder: every file but index.html named by its content's hash,
# a .gz and a .br beside each, and files.json listing them; it rewrites only what changed.
add_custom_command(TARGET echoband POST_BUILD
  COMMAND ${ECHOBAND_PYTHON} ${CMAKE_SOURCE_DIR}/web/publish.py --linked ${ECHOBAND_PAGE_LINKED}
          --out ${ECHOBAND_WEB_OUT} --clips ${ECHOBAND_CLIP_DIR} --brotli ${ECHOBAND_BROTLI}
  VERBATIM)

# Any step that writes into the page's folder goes above this one: the service worker lists every
# file the folder then holds, with its hash, as the files to keep offline.
add_custom_command(TARGET echoband POST_BUILD
  COMMAND ${ECHOBAND_NODE} ${CMAKE_SOURCE_DIR}/web/offline.mjs ${ECHOBAND_WEB_OUT}
  VERBATIM)
