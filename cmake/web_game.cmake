# The web build's programs, on the same core libraries as the desktop's:
# included by CMakeLists.txt under emcmake, after moraplex_core.
#   moraplex        the game for the page (game/moraplex.js, .wasm, and
#                   .data with the shipped world preloaded)
#   moraplex-sim    the headless simulator for node (sim/moraplex-sim.js)
#   web_site        the folder a static host serves (site/): only the
#                   page, its hashed files, their compressed copies, the
#                   favicon and the notices (cmake/web_site.cmake)

# The shipped world goes into the preloaded package: a changed world file
# packs it again.
file(GLOB_RECURSE WEB_WORLD_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/world/*)
add_executable(moraplex web/main.cpp)
target_link_libraries(moraplex PRIVATE moraplex_core)
set_target_properties(moraplex PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/game
  LINK_DEPENDS "${WEB_WORLD_FILES};${CMAKE_SOURCE_DIR}/web/storage.js")
# web/storage.js keeps the player's files in IndexedDB one file at a time.
target_link_options(moraplex PRIVATE -sALLOW_MEMORY_GROWTH=1
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/storage.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/world@/usr/share/moraplex/world"
  -sEXPORTED_FUNCTIONS=_main,_WebStart,_WebFilePicked,_WebSyncStorage,_WebToolKey,_WebOpenFile,_WebShare,_WebOpenShared,_WebSaveDownload,_WebKey,_WebType,_WebTouchButton,_WebSearching
  -sEXPORTED_RUNTIME_METHODS=ccall)

# The headless simulator under node, on the host's files as they are. No
# GIF writer: giflib is not built for the web.
file(GLOB WEB_SIM_SOURCES CONFIGURE_DEPENDS tools/sim/*.cpp)
list(REMOVE_ITEM WEB_SIM_SOURCES ${CMAKE_SOURCE_DIR}/tools/sim/gif.cpp)
add_executable(moraplex-sim ${WEB_SIM_SOURCES})
target_compile_definitions(moraplex-sim PRIVATE MORAPLEX_NO_GIF)
target_link_libraries(moraplex-sim PRIVATE moraplex_core)
set_target_properties(moraplex-sim PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sim
  EXCLUDE_FROM_ALL ON)
target_link_options(moraplex-sim PRIVATE -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sEXIT_RUNTIME=1)

# The host's folder, made anew from the game's files after every link.
set(MORAPLEX_WEB_NOTICES "" CACHE PATH
  "A folder of the shipped libraries' licence files, one per library (scripts/web.sh fills it)")
find_program(MORAPLEX_GZIP gzip REQUIRED)
find_program(MORAPLEX_BROTLI brotli)
set(WEB_NOTICE_FILES)
if(MORAPLEX_WEB_NOTICES)
  file(GLOB WEB_NOTICE_FILES CONFIGURE_DEPENDS ${MORAPLEX_WEB_NOTICES}/*.txt)
endif()
# The page and what it loads beside it.
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS web/*.html web/*.in web/*.svg web/*.png web/*.ico
  web/*.css web/*.js)
list(APPEND WEB_PAGE_FILES ${WEB_NOTICE_FILES} ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/packaging/font-licence.txt)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.made
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DGAME_DIR=${CMAKE_BINARY_DIR}/game
    -DSITE_DIR=${CMAKE_BINARY_DIR}/site -DNOTICES_DIR=${MORAPLEX_WEB_NOTICES}
    -DGZIP=${MORAPLEX_GZIP} -DBROTLI=${MORAPLEX_BROTLI}
    -DVERSION=${MORAPLEX_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.made
  DEPENDS moraplex ${WEB_PAGE_FILES} ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  COMMENT "Making the folder a static host serves (site/)")
add_custom_target(web_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.made)
