# cmake -DSOURCE_DIR=<tree> -P check_layers.cmake: fails when a file of one
# layer's folder includes a file from a folder of a higher layer.
#
# The folders from the bottom up, one layer each.
#   services          the game record, platform hooks, the cells, file helpers
#   sim               rule tables, the step, interactions, events
#   formats           saved games', stamps' and recordings' files
#   screen            the window, menu, pointer, brushes; save and load
#   config            the configuration language
#   editor            the Element Editor
#   app               start-up, the main loop, the player's world, the program
# tools/, tests/, bench/ and fuzz/ sit on top and may include anything.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake: give -DSOURCE_DIR=<tree>")
endif()

# Each folder with its height, from the table above.
set(folder_heights "services=0" "sim=1" "formats=2" "screen=3" "config=4" "editor=5" "app=6")
set(folders)
foreach(pair IN LISTS folder_heights)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 folder)
  list(GET parts 1 height)
  set(height_${folder} ${height})
  list(APPEND folders ${folder})
endforeach()

set(failures "")
foreach(folder IN LISTS folders)
  file(GLOB files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(path IN LISTS files)
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*" "\\1" target "${line}")
      if(DEFINED height_${target} AND height_${target} GREATER height_${folder})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${path}")
        string(APPEND failures "\n  ${shown}: ${line}  (${folder} may not include ${target}, a higher layer)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes against the layers (see docs/architecture.md):${failures}")
endif()
