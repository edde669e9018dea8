# Installs the shipped world: the files git tracks in world/, so a game saved
# there by ./run, or any other file lying in world/, is not installed. A
# source tree without git (an unpacked release archive) ships all of world/.
# Run at install time (cmake --install, cpack) with MORAPLEX_SOURCE_DIR and
# MORAPLEX_WORLD_DESTINATION (relative to the prefix) set.
#
# A link in world/ to a file outside it (the font, from fonts-dejavu-core)
# is installed as a link: relative when it stays inside the prefix's top
# folder, as Debian's policy asks, absolute otherwise.
set(world "${MORAPLEX_SOURCE_DIR}/world")
set(files "")
if(EXISTS "${MORAPLEX_SOURCE_DIR}/.git")
  find_program(MORAPLEX_GIT git)
  if(NOT MORAPLEX_GIT)
    message(FATAL_ERROR "git is needed to tell the shipped world's files from others in ${world}")
  endif()
  # Read-only, so a checkout that belongs to another user may be listed.
  execute_process(
    COMMAND ${MORAPLEX_GIT} -c safe.directory=* -c core.quotepath=off
      -C "${MORAPLEX_SOURCE_DIR}" ls-files -- world
    RESULT_VARIABLE listed OUTPUT_VARIABLE tracked ERROR_VARIABLE why
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT listed EQUAL 0 OR NOT tracked)
    message(FATAL_ERROR "git lists no shipped world in ${world}: ${why}")
  endif()
  string(REPLACE "\n" ";" tracked "${tracked}")
  foreach(path IN LISTS tracked)
    string(REGEX REPLACE "^world/" "" relative "${path}")
    list(APPEND files "${relative}")
  endforeach()
else()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${world}" "${world}/*")
endif()

set(destination "${CMAKE_INSTALL_PREFIX}/${MORAPLEX_WORLD_DESTINATION}")
foreach(relative IN LISTS files)
  set(source "${world}/${relative}")
  get_filename_component(folder "${destination}/${relative}" DIRECTORY)
  if(IS_SYMLINK "${source}")
    file(READ_SYMLINK "${source}" target)
    string(REGEX MATCH "^/[^/]*/" top "${CMAKE_INSTALL_PREFIX}/")
    if(IS_ABSOLUTE "${target}" AND top AND target MATCHES "^${top}")
      file(RELATIVE_PATH target "${folder}" "${target}")
    endif()
    set(link "$ENV{DESTDIR}${destination}/${relative}")
    message(STATUS "Installing: ${link} -> ${target}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${folder}")
    file(REMOVE "${link}")
    file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}/${relative}")
  elseif(EXISTS "${source}")
    file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "${source}"
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  else()
    message(WARNING "world/${relative} is tracked but missing: not installed")
  endif()
endforeach()
