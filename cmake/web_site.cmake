# cmake -DSOURCE_DIR= -DGAME_DIR= -DSITE_DIR= [-DNOTICES_DIR=] -DGZIP= [-DBROTLI=]
#       -DVERSION= -P web_site.cmake
# Makes SITE_DIR anew: the folder a static host serves, and nothing else.
#   index.html               the page, the one name that never changes
#   NAME.HASH.EXT            every other file, named by its content, so a
#                            cached copy of one never meets a newer other:
#                            the page names the script, the script names
#                            the .wasm and the .data
#   notices.HASH.html        the licences of all that the page ships,
#                            linked from the page
#   *.gz, *.br               compressed copies for hosts that serve them
#                            (.br only where brotli is installed)
foreach(var SOURCE_DIR GAME_DIR SITE_DIR GZIP VERSION)
  if(NOT ${var})
    message(FATAL_ERROR "web_site.cmake: give -D${var}=")
  endif()
endforeach()

file(REMOVE_RECURSE "${SITE_DIR}")
file(MAKE_DIRECTORY "${SITE_DIR}")

# hashed_name(OUT FILE): NAME.HASH.EXT for the file's content (12 hex
# digits of its SHA-256: a clash would need billions of builds).
function(hashed_name out path)
  file(SHA256 "${path}" sum)
  string(SUBSTRING "${sum}" 0 12 sum)
  get_filename_component(name "${path}" NAME)
  string(FIND "${name}" "." dot)
  string(SUBSTRING "${name}" 0 ${dot} stem)
  string(SUBSTRING "${name}" ${dot} -1 ext)
  set(${out} "${stem}.${sum}${ext}" PARENT_SCOPE)
endfunction()

# replace_exactly(TEXT-VAR OLD NEW WHAT): every occurrence of OLD, and at
# least one, or the page would load a name that is not there.
function(replace_exactly var old new what)
  string(FIND "${${var}}" "${old}" at)
  if(at LESS 0)
    message(FATAL_ERROR "web_site.cmake: ${what} does not name ${old}")
  endif()
  string(REPLACE "${old}" "${new}" text "${${var}}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The leaves first: the program and its preloaded world.
set(renamed)
foreach(name moraplex.wasm moraplex.data)
  if(NOT EXISTS "${GAME_DIR}/${name}")
    message(FATAL_ERROR "web_site.cmake: ${GAME_DIR}/${name} is missing")
  endif()
  hashed_name(hashed "${GAME_DIR}/${name}")
  file(COPY_FILE "${GAME_DIR}/${name}" "${SITE_DIR}/${hashed}")
  list(APPEND renamed "${name}=${hashed}")
endforeach()

# The script names both by string; it takes their new names, then a name
# of its own content.
file(READ "${GAME_DIR}/moraplex.js" script)
foreach(pair IN LISTS renamed)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 hashed)
  replace_exactly(script "\"${name}\"" "\"${hashed}\"" "moraplex.js")
endforeach()
file(WRITE "${SITE_DIR}/moraplex.js" "${script}")
hashed_name(script_name "${SITE_DIR}/moraplex.js")
file(RENAME "${SITE_DIR}/moraplex.js" "${SITE_DIR}/${script_name}")

# The page's own files beside it in web/ (the favicon, and any style or
# script the page loads by a plain name), each under its hashed name.
file(READ "${SOURCE_DIR}/web/index.html" page)
string(REGEX MATCHALL "(src|href)=\"[A-Za-z0-9_.-]+\"" page_refs "${page}")
list(REMOVE_DUPLICATES page_refs)
foreach(ref IN LISTS page_refs)
  string(REGEX REPLACE "^(src|href)=\"(.*)\"$" "\\2" name "${ref}")
  if(name STREQUAL "moraplex.js" OR name STREQUAL "notices.html" OR name STREQUAL "index.html"
     OR NOT EXISTS "${SOURCE_DIR}/web/${name}" OR IS_DIRECTORY "${SOURCE_DIR}/web/${name}")
    continue()
  endif()
  hashed_name(hashed "${SOURCE_DIR}/web/${name}")
  if(NOT EXISTS "${SITE_DIR}/${hashed}")
    file(COPY_FILE "${SOURCE_DIR}/web/${name}" "${SITE_DIR}/${hashed}")
  endif()
  string(REPLACE "\"${name}\"" "\"${hashed}\"" new_ref "${ref}")
  string(REPLACE "${ref}" "${new_ref}" page "${page}")
endforeach()

# The notices: the game's licence, the font's, and each library's own
# files as its source package ships them.
function(escape_html out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
function(notice_section out title path)
  file(READ "${path}" body)
  escape_html(body "${body}")
  escape_html(title "${title}")
  set(${out} "${${out}}<h2>${title}</h2>\n<pre>${body}</pre>\n" PARENT_SCOPE)
endfunction()
set(NOTICES "")
notice_section(NOTICES "Moraplex ${VERSION}" "${SOURCE_DIR}/LICENSE")
notice_section(NOTICES "The font: DejaVu Sans" "${SOURCE_DIR}/packaging/font-licence.txt")
if(NOTICES_DIR)
  file(GLOB notice_files "${NOTICES_DIR}/*.txt")
  list(SORT notice_files)
  if(NOT notice_files)
    message(FATAL_ERROR "web_site.cmake: no licence files in ${NOTICES_DIR}")
  endif()
  foreach(path IN LISTS notice_files)
    # The first line names the library and its version; the rest is its
    # licence as shipped.
    file(STRINGS "${path}" first LIMIT_COUNT 1)
    file(READ "${path}" body)
    string(LENGTH "${first}" skip)
    string(SUBSTRING "${body}" ${skip} -1 body)
    string(STRIP "${body}" body)
    file(WRITE "${SITE_DIR}/notice.tmp" "${body}\n")
    notice_section(NOTICES "${first}" "${SITE_DIR}/notice.tmp")
  endforeach()
  file(REMOVE "${SITE_DIR}/notice.tmp")
endif()
configure_file("${SOURCE_DIR}/web/notices.html.in" "${SITE_DIR}/notices.html" @ONLY)
hashed_name(notices_name "${SITE_DIR}/notices.html")
file(RENAME "${SITE_DIR}/notices.html" "${SITE_DIR}/${notices_name}")

# The page: the one entry point, naming the others by their new names.
replace_exactly(page "\"moraplex.js\"" "\"${script_name}\"" "index.html")
replace_exactly(page "\"notices.html\"" "\"${notices_name}\"" "index.html")
file(WRITE "${SITE_DIR}/index.html" "${page}")

# Served files, not programs to run (the linker marks the .wasm executable).
file(GLOB site_files "${SITE_DIR}/*")
file(CHMOD ${site_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Compressed copies beside every file; the originals stay for hosts (and
# browsers) that take no compression.
foreach(path IN LISTS site_files)
  execute_process(COMMAND "${GZIP}" -9 -n -k "${path}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "web_site.cmake: gzip failed on ${path}")
  endif()
  if(BROTLI)
    execute_process(COMMAND "${BROTLI}" -q 11 -k "${path}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "web_site.cmake: brotli failed on ${path}")
    endif()
  endif()
endforeach()
