# Installing the game as a desktop program: `cmake --install` (any prefix,
# DESTDIR honoured) and the Debian package (`cpack -G DEB` in the build
# folder). Included at the end of the top-level CMakeLists.txt.
#
# Installed:
#   games/moraplex, games/moraplex-sim  where Debian's policy puts games
#   share/moraplex/world/            the shipped world (the files git tracks
#                                    in world/), read-only; the game copies
#                                    it to each user's data folder
#   share/applications/, share/metainfo/, share/icons/hicolor/NxN/apps/
#   share/man/man6/moraplex.6.gz, moraplex-sim.6.gz
#   share/doc/moraplex/copyright, changelog.gz
#   share/lintian/overrides/moraplex
include(GNUInstallDirs)

# MORAPLEX_VERSION, the one version of the game (the package's, the
# AppStream release's, the man pages' and --version's), comes from the
# top-level CMakeLists.txt.
set(MORAPLEX_GAMES_DIR games CACHE STRING
  "Where the executables go, relative to the prefix (Debian puts games in games/)")
# The AppStream component id; the desktop entry is named after it.
set(MORAPLEX_APP_ID "org.moraplex.moraplex")
set(MORAPLEX_HOMEPAGE "https://moraplex.org/" CACHE STRING
  "Project home page, named by the AppStream metadata and the Debian package")
set(MORAPLEX_SCREENSHOT_URL "${MORAPLEX_HOMEPAGE}screenshot.png" CACHE STRING
  "Where the AppStream metadata finds a screenshot (docs/screenshot.png)")

set(MORAPLEX_WORLD_DIR ${CMAKE_INSTALL_DATADIR}/moraplex/world)

# The game finds its shipped world from its own folder, by a path fixed
# here, so an installation moved as a whole (DESTDIR, another prefix) works.
file(RELATIVE_PATH MORAPLEX_WORLD_FROM_BIN
  ${CMAKE_INSTALL_PREFIX}/${MORAPLEX_GAMES_DIR} ${CMAKE_INSTALL_FULL_DATADIR}/moraplex/world)
target_compile_definitions(moraplex PRIVATE
  MORAPLEX_WORLD_FROM_BIN="${MORAPLEX_WORLD_FROM_BIN}")

install(TARGETS moraplex RUNTIME DESTINATION ${MORAPLEX_GAMES_DIR})
if(TARGET moraplex-sim)
  install(TARGETS moraplex-sim RUNTIME DESTINATION ${MORAPLEX_GAMES_DIR})
endif()

install(CODE "set(MORAPLEX_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
set(MORAPLEX_WORLD_DESTINATION \"${MORAPLEX_WORLD_DIR}\")")
install(SCRIPT cmake/install_world.cmake)

# --- Licence, changelog, and what lintian is told -----------------------------
set(MORAPLEX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/moraplex)
set(MORAPLEX_CHANGELOG ${CMAKE_BINARY_DIR}/install/changelog.gz)
add_custom_command(OUTPUT ${MORAPLEX_CHANGELOG}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${MORAPLEX_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "changelog.gz")
install(FILES packaging/copyright ${MORAPLEX_CHANGELOG} DESTINATION ${MORAPLEX_DOC_DIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME moraplex)

# --- Desktop entry and AppStream metadata ------------------------------------
set(MORAPLEX_DESKTOP_FILE ${CMAKE_BINARY_DIR}/install/${MORAPLEX_APP_ID}.desktop)
set(MORAPLEX_METAINFO_FILE ${CMAKE_BINARY_DIR}/install/${MORAPLEX_APP_ID}.metainfo.xml)
configure_file(packaging/moraplex.desktop.in ${MORAPLEX_DESKTOP_FILE} @ONLY)
configure_file(packaging/moraplex.metainfo.xml.in ${MORAPLEX_METAINFO_FILE} @ONLY)
install(FILES ${MORAPLEX_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MORAPLEX_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- Icons: world/icon.bmp at the usual hicolor sizes -------------------------
# ImageMagick by a name of its own first: a plain `convert` earlier on the
# PATH may be something else.
find_program(MORAPLEX_CONVERT NAMES convert-im6.q16 convert-im6 magick)
if(NOT MORAPLEX_CONVERT)
  find_program(MORAPLEX_CONVERT NAMES convert PATHS /usr/bin NO_DEFAULT_PATH)
endif()
set(MORAPLEX_ICON_SIZES 16 22 24 32 48 64 128 256)
set(MORAPLEX_ICONS "")
if(MORAPLEX_CONVERT)
  foreach(size ${MORAPLEX_ICON_SIZES})
    set(folder ${CMAKE_BINARY_DIR}/install/icons/hicolor/${size}x${size}/apps)
    # The picture is pixel art: enlarged, its pixels stay square and sharp.
    if(size GREATER_EQUAL 32)
      set(filter point)
    else()
      set(filter Lanczos)
    endif()
    add_custom_command(OUTPUT ${folder}/moraplex.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${MORAPLEX_CONVERT} ${CMAKE_SOURCE_DIR}/world/icon.bmp
        -filter ${filter} -resize ${size}x${size}! -strip
        -define png:exclude-chunks=date,time ${folder}/moraplex.png
      DEPENDS ${CMAKE_SOURCE_DIR}/world/icon.bmp
      COMMENT "Icon ${size}x${size}" VERBATIM)
    list(APPEND MORAPLEX_ICONS ${folder}/moraplex.png)
  endforeach()
  install(DIRECTORY ${CMAKE_BINARY_DIR}/install/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
else()
  message(WARNING "ImageMagick not found: the icons are not installed")
endif()

# --- Man pages, compressed as Debian keeps them ------------------------------
set(MORAPLEX_MAN_PAGES "")
foreach(page moraplex.6 moraplex-sim.6)
  set(out ${CMAKE_BINARY_DIR}/install/man/${page})
  # The page's version (@MORAPLEX_VERSION@) is the build's.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${page} ${out}.in @ONLY)
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${out}.in ${out}
    COMMAND gzip -9nf ${out}
    DEPENDS ${out}.in
    COMMENT "Man page ${page}" VERBATIM)
  list(APPEND MORAPLEX_MAN_PAGES ${out}.gz)
endforeach()
install(FILES ${MORAPLEX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

add_custom_target(moraplex_install_files ALL DEPENDS ${MORAPLEX_ICONS} ${MORAPLEX_MAN_PAGES} ${MORAPLEX_CHANGELOG})

# --- The Debian package ------------------------------------------------------
set(CPACK_PACKAGE_NAME moraplex)
set(CPACK_PACKAGE_VERSION ${MORAPLEX_VERSION})
set(CPACK_PACKAGE_VENDOR "Moraplex")
set(CPACK_PACKAGE_CONTACT "Moraplex developers <moraplex@moraplex.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "falling-sand game")
set(CPACK_PACKAGE_DESCRIPTION
  "Every pixel of the playfield is a cell holding an element: paint sand, water,\n\
oil, fire, plants, lava and forty more, and watch them fall, flow, pile up,\n\
float, burn, boil, freeze, grow and eat each other away. The elements and\n\
their reactions come from plain-text configuration files, which the Element\n\
Editor changes while the game runs. Each user plays in a copy of the world\n\
kept in their own data folder.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed into a staging folder with DESTDIR and the real prefix, so that
# what is made at install time (the font link) sees /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MORAPLEX_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Written out rather than found by dpkg-shlibdeps, which names the SDL 1.2
# API by the old library's package (libsdl1.2debian): apt would then install
# the old SDL 1.2 instead of the maintained one, whose shim provides it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libsdl1.2-compat-shim, libsdl-ttf2.0-0 (>= 2.0.11), libpng16-16 (>= 1.6.2-1), \
libwxgtk3.2-1 (>= 3.2.1+dfsg-2), libwxbase3.2-1 (>= 3.2.2+dfsg), \
libc6 (>= 2.35), libstdc++6 (>= 5.2), libgcc-s1 (>= 3.0), zlib1g (>= 1:1.1.4), libgif7 (>= 5.1.9), \
fonts-dejavu-core")
include(CPack)
