# The web build's libraries, in place of the desktop's find_package calls:
# included by CMakeLists.txt when emcmake configures it (scripts/web.sh
# does, with MORAPLEX_WEB_PREFIX the libraries built for the web).
#
# The game calls SDL 1.2; the browser has SDL 2. Every file of the game is
# compiled against SDL 1.2's own headers with web/sdl12_names.h forced in,
# which gives those calls names of their own; web/sdl12.cpp serves them on
# 1.2's records and web/sdl2_backend.cpp does the work with SDL 2. The
# back end alone sees SDL 2's headers, so it is made before the forced
# include becomes the directory's default.
set(MORAPLEX_WEB_PREFIX "" CACHE PATH "The libraries built for the web (scripts/web.sh deps)")
if(NOT EXISTS "${MORAPLEX_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in '${MORAPLEX_WEB_PREFIX}': build with scripts/web.sh, "
    "or give -DMORAPLEX_WEB_PREFIX=$(scripts/web.sh deps)")
endif()
# SDL 1.2's API headers, from the desktop's development package: only the
# declarations are used, every call is renamed to the layer's.
find_path(MORAPLEX_SDL12_HEADERS SDL.h PATHS /usr/include/SDL NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT MORAPLEX_SDL12_HEADERS)
  message(FATAL_ERROR "SDL 1.2's headers are missing (Debian package libsdl1.2-compat-dev)")
endif()

# The web's own WebAssembly vector instructions (128 bits), which every
# current browser runs; the step takes its vector scan with them. Bulk
# memory (older than the vectors in every browser) makes a memset of known
# size one instruction the engine runs natively, where musl's loop would
# clear the step's interaction tables a word at a time.
add_compile_options(-msimd128 -mbulk-memory -Wno-unused-const-variable)
add_link_options(-msimd128 -mbulk-memory)

foreach(lib z png freetype SDL2 SDL2_ttf)
  add_library(moraplex_web_${lib} STATIC IMPORTED)
  set_target_properties(moraplex_web_${lib} PROPERTIES
    IMPORTED_LOCATION ${MORAPLEX_WEB_PREFIX}/lib/lib${lib}.a
    INTERFACE_INCLUDE_DIRECTORIES ${MORAPLEX_WEB_PREFIX}/include)
endforeach()
# The names the desktop's find_package gives, so the layers link the same.
add_library(ZLIB::ZLIB ALIAS moraplex_web_z)
add_library(PNG::PNG INTERFACE IMPORTED)
target_link_libraries(PNG::PNG INTERFACE moraplex_web_png moraplex_web_z)

add_library(moraplex_web_backend STATIC web/sdl2_backend.cpp)
target_include_directories(moraplex_web_backend PRIVATE ${CMAKE_SOURCE_DIR}
  ${MORAPLEX_WEB_PREFIX}/include/SDL2)
target_link_libraries(moraplex_web_backend PUBLIC moraplex_web_SDL2_ttf moraplex_web_freetype
  moraplex_web_SDL2 moraplex_web_png moraplex_web_z)

# From here on, every file of the game sees SDL 1.2 under the layer's names.
add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/web/sdl12_names.h")
add_library(moraplex_web_sdl12 STATIC web/sdl12.cpp)
target_include_directories(moraplex_web_sdl12 PRIVATE ${CMAKE_SOURCE_DIR} ${MORAPLEX_SDL12_HEADERS})
target_link_libraries(moraplex_web_sdl12 PUBLIC moraplex_web_backend)

set(SDL_INCLUDE_DIR ${MORAPLEX_SDL12_HEADERS})
set(SDL_TTF_INCLUDE_DIRS "")
set(SDL_LIBRARY moraplex_web_sdl12)
set(SDL_TTF_LIBRARIES "")
