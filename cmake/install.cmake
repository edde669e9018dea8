# Installing the game as a desktop program: `cmake --install` (any prefix,
# DESTDIR honoured), which the Debian package's build (debian/, debhelper)
# runs too. Included at the end of the top-level CMakeLists.txt.
#
# Installed:
#   games/moraplex, games/moraplex-sim  where Debian's policy puts games
#   share/moraplex/world/            the shipped world (the files git tracks
#                                    in world/), read-only; the game copies
#                                    it to each user's data folder
#   share/applications/, share/metainfo/, share/icons/hicolor/NxN/apps/
#   share/man/man6/moraplex.6.gz, moraplex-sim.6.gz
#   share/doc/moraplex/README.md, configuration.md, screenshot.png,
#                      copyright, changelog.gz
# and, in the build folder, install_folders.txt: the folders this install
# made, deepest first (named without DESTDIR, as install_manifest.txt names
# the files), which the README's undo removes after the files.
include(GNUInstallDirs)

# MORAPLEX_VERSION, the one version of the game (the package's, the
# AppStream release's, the man pages' and --version's), comes from
# debian/changelog (cmake/version.cmake).
set(MORAPLEX_GAMES_DIR games CACHE STRING
  "Where the executables go, relative to the prefix (Debian puts games in games/)")
# The AppStream component id; the desktop entry is named after it.
set(MORAPLEX_APP_ID "org.moraplex.moraplex")

set(MORAPLEX_WORLD_DIR ${CMAKE_INSTALL_DATADIR}/moraplex/world)

# The game finds its shipped world from its own folder, by a path fixed
# here, so an installation moved as a whole (DESTDIR, another prefix) works.
file(RELATIVE_PATH MORAPLEX_WORLD_FROM_BIN
  ${CMAKE_INSTALL_PREFIX}/${MORAPLEX_GAMES_DIR} ${CMAKE_INSTALL_FULL_DATADIR}/moraplex/world)
target_compile_definitions(moraplex PRIVATE
  MORAPLEX_WORLD_FROM_BIN="${MORAPLEX_WORLD_FROM_BIN}")

# Which of the folders an install may make exist before it: those that do
# not are the install's own, listed for its undo at the end.
install(CODE [[
set(moraplex_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(moraplex_existing "")
if(IS_DIRECTORY "${moraplex_root}")
  list(APPEND moraplex_existing "${moraplex_root}")
endif()
foreach(top IN ITEMS games share share/moraplex share/applications share/metainfo share/icons
        share/icons/hicolor share/man share/man/man6 share/doc share/doc/moraplex)
  if(IS_DIRECTORY "${moraplex_root}/${top}")
    list(APPEND moraplex_existing "${moraplex_root}/${top}")
  endif()
endforeach()
foreach(tree IN ITEMS share/moraplex share/icons/hicolor)
  file(GLOB_RECURSE found LIST_DIRECTORIES true "${moraplex_root}/${tree}/*")
  foreach(path IN LISTS found)
    if(IS_DIRECTORY "${path}")
      list(APPEND moraplex_existing "${path}")
    endif()
  endforeach()
endforeach()
]])

install(TARGETS moraplex RUNTIME DESTINATION ${MORAPLEX_GAMES_DIR})
if(TARGET moraplex-sim)
  install(TARGETS moraplex-sim RUNTIME DESTINATION ${MORAPLEX_GAMES_DIR})
endif()

install(CODE "set(MORAPLEX_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
set(MORAPLEX_WORLD_DESTINATION \"${MORAPLEX_WORLD_DIR}\")")
install(SCRIPT cmake/install_world.cmake)

# --- Licence, changelog and what players read -----------------------------------
# The Debian package puts its own copyright and changelog in place
# (debian/rules); an install without a package gets these copies.
set(MORAPLEX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/moraplex)
set(MORAPLEX_CHANGELOG ${CMAKE_BINARY_DIR}/install/changelog.gz)
add_custom_command(OUTPUT ${MORAPLEX_CHANGELOG}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/debian/changelog > ${MORAPLEX_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/debian/changelog
  COMMENT "changelog.gz")
install(FILES debian/copyright ${MORAPLEX_CHANGELOG} DESTINATION ${MORAPLEX_DOC_DIR})
install(FILES README.md docs/configuration.md docs/screenshot.png DESTINATION ${MORAPLEX_DOC_DIR})

# --- Desktop entry and AppStream metadata ------------------------------------
set(MORAPLEX_DESKTOP_FILE ${CMAKE_BINARY_DIR}/install/${MORAPLEX_APP_ID}.desktop)
set(MORAPLEX_METAINFO_FILE ${CMAKE_BINARY_DIR}/install/${MORAPLEX_APP_ID}.metainfo.xml)
configure_file(packaging/moraplex.desktop.in ${MORAPLEX_DESKTOP_FILE} @ONLY)
# The release's notes are the changelog entry's items.
set(MORAPLEX_RELEASE_ITEMS "")
foreach(item IN LISTS MORAPLEX_RELEASE_NOTES)
  string(APPEND MORAPLEX_RELEASE_ITEMS "\n          <li>${item}</li>")
endforeach()
string(REPLACE "<semicolon>" ";" MORAPLEX_RELEASE_ITEMS "${MORAPLEX_RELEASE_ITEMS}")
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

# --- The undo's record ------------------------------------------------------------
# Last: every file is in place, so the folders holding them are known.
install(CODE "set(moraplex_record \"${CMAKE_BINARY_DIR}/install_folders.txt\")")
install(CODE [[
set(moraplex_made "")
string(LENGTH "${moraplex_root}" root_length)
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  get_filename_component(folder "$ENV{DESTDIR}${file}" DIRECTORY)
  foreach(depth RANGE 64)  # up the folders to the prefix
    list(FIND moraplex_existing "${folder}" known)
    if(known GREATER -1)
      break()
    endif()
    # Only the prefix and the folders inside it are the install's.
    string(SUBSTRING "${folder}" 0 ${root_length} start)
    if(NOT start STREQUAL moraplex_root)
      break()
    endif()
    list(APPEND moraplex_made "${folder}")
    if(folder STREQUAL moraplex_root)
      break()
    endif()
    get_filename_component(folder "${folder}" DIRECTORY)
  endforeach()
endforeach()
list(REMOVE_DUPLICATES moraplex_made)
# Named as install_manifest.txt names the files: without DESTDIR.
string(LENGTH "$ENV{DESTDIR}" destdir_length)
set(named "")
foreach(folder IN LISTS moraplex_made)
  string(SUBSTRING "${folder}" ${destdir_length} -1 folder)
  list(APPEND named "${folder}")
endforeach()
set(moraplex_made "${named}")
# Deepest first, so that each folder is empty when its turn comes.
list(SORT moraplex_made ORDER DESCENDING)
string(REPLACE ";" "
" moraplex_made "${moraplex_made}")
if(moraplex_made)
  string(APPEND moraplex_made "
")
endif()
file(WRITE "${moraplex_record}" "${moraplex_made}")
]])
