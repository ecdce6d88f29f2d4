# SPDX-License-Identifier: GPL-3.0-or-later
# The include rule of the layers, run over a small tree that breaks it in
# every way it can be broken, and over the source tree itself, which keeps
# it. Run by the suite with SOURCE_DIR, LAYERS and ENTRY_POINTS.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/refusals.cmake)
set(check ${SOURCE_DIR}/tools/check/check_layers.cmake)
set(fixture ${CMAKE_CURRENT_LIST_DIR}/fixture)

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} "-DLAYERS=${LAYERS}"
    -DENTRY_POINTS=platform/sdl/main.cpp -P ${check}
  RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_VARIABLE report_out)
expect_refused("The check let a tree with upward includes pass")

# Each broken rule with its file and line.
set(expected
  "base/text.h:3: base/ may not include game/state.h"
  "game/rules.cpp:5: game/ may not include screen/boxes.h"
  "game/rules.cpp:3: only platform/ includes <SDL"
  "screen/boxes.cpp:4: only platform/ includes <unistd.h"
  "platform/web/web_backend.cpp:3: platform/ may not include game/record.h"
  "platform/web/web_backend.cpp:4: the web backend may not include platform/sdl/sdl_backend.h"
  "platform/surface.cpp:2: the platform's common part may not include platform/web/web_backend.h"
  "game/rules.cpp:6: only platform/ includes <poll.h>"
  "game/rules.cpp:7: only platform/ includes <zlib.h>"
  "game/rules.cpp:8: only platform/ includes <thread>"
  "game/rules.cpp:9: game/ may not include platform/backend.h"
  "game/rules.cpp:10: game/ may not include platform/sdl/sdl_backend.h"
  "game/rules.cpp:13: an include the check cannot read"
  "game/rules.cpp:14: game/ may not include platform/console_model.h"
  "server/server.cpp:5: server/ may not include game/state.h"
  "server/server.cpp:6: server/ may not include platform/backend.h")
expect_named("${report}" ${expected})
# Downward and own-folder includes pass, a backend includes emscripten and
# the platform's common part, and an entry point includes the top. The
# program includes the standard library and the device headers; the server
# includes the system, Boost, its own folder and the room's link.
foreach(allowed "screen/boxes.cpp:[1-3]" "platform/sdl/main.cpp:[0-9]+" "game/state.h:[0-9]+"
    "platform/web/web_backend.cpp:[12]" "game/rules.cpp:1[12]" "server/server.cpp:[1-4]")
  if(" ${report}" MATCHES " ${allowed}:")
    message(FATAL_ERROR "The check refused an allowed include (${allowed}):\n${report}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} "-DLAYERS=${LAYERS}"
    "-DENTRY_POINTS=${ENTRY_POINTS}" -P ${check}
  RESULT_VARIABLE status ERROR_VARIABLE report)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The source tree breaks the order of its layers:\n${report}")
endif()
