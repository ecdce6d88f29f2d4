# SPDX-License-Identifier: GPL-3.0-or-later
# The program's layers and the entry points above them, for every build of
# the program (the native one in CMakeLists.txt and the browser's in
# platform/web/), and the target that checks the includes against them.
#
# The layers, lowest first, over the platform: base (what every layer uses:
# text helpers, rectangles, sounds, data files, settings), game (the state
# and the rules, no drawing), screen (drawing the game), frontend (the
# screens around a game, the options and the hall of fame), turns (a
# player's turn and the end of a game), app (the main loop). A layer
# includes the platform's device headers, those of the layers below it and
# its own, never those of a layer above; docs/architecture.md says why.
set(KORVELIN_LAYERS base game screen frontend turns app)
# The main of each executable, above every layer.
set(KORVELIN_ENTRY_POINTS platform/headless/sim_main.cpp platform/sdl/main.cpp
  platform/web/main.cpp platform/room/room_main.cpp)

# layer_check: the include rule over the tree at root, run before anything
# that depends on it compiles and again whenever a file it reads changes.
function(korvelin_layer_check root)
  set(files "")
  foreach(layer ${KORVELIN_LAYERS})
    file(GLOB layer_files CONFIGURE_DEPENDS ${root}/${layer}/*.cpp ${root}/${layer}/*.h)
    list(APPEND files ${layer_files})
  endforeach()
  file(GLOB_RECURSE other_files CONFIGURE_DEPENDS ${root}/platform/*.cpp ${root}/platform/*.h
    ${root}/server/*.cpp ${root}/server/*.h)
  list(APPEND files ${other_files})
  set(stamp ${CMAKE_BINARY_DIR}/layers.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} "-DLAYERS=${KORVELIN_LAYERS}"
      "-DENTRY_POINTS=${KORVELIN_ENTRY_POINTS}" -P ${root}/tools/check/check_layers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${root}/tools/check/check_layers.cmake
    COMMENT "Checking the includes against the order of the layers"
    VERBATIM)
  add_custom_target(layer_check DEPENDS ${stamp})
endfunction()
