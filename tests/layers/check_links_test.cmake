# SPDX-License-Identifier: GPL-3.0-or-later
# The symbol rule of the layers, run over objects compiled from a small
# fixture that breaks it (tests/layers/links/). Run by the suite with
# SOURCE_DIR, COMPILER, NM, OBJDUMP and WORK (a scratch folder).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/refusals.cmake)

set(fixture ${CMAKE_CURRENT_LIST_DIR}/links)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# -O0 so that the inline function is emitted, weak, in both objects.
# The common part's state is compiled under the name the rule knows it by.
file(MAKE_DIRECTORY ${WORK}/common)
foreach(part base state game platform common backend common_state)
  set(object ${WORK}/${part}.o)
  if(part STREQUAL "common_state")
    set(object ${WORK}/common/state.o)
  endif()
  execute_process(COMMAND ${COMPILER} -std=c++20 -O0 -c ${fixture}/${part}.cpp -o ${object}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The fixture ${part}.cpp did not compile:\n${errors}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM} -DOBJDUMP=${OBJDUMP} "-DLAYERS=base;game"
    "-DOBJECTS_base=${WORK}/base.o|${WORK}/state.o" -DOBJECTS_game=${WORK}/game.o
    "-DPLATFORM_OBJECTS=${WORK}/platform.o|${WORK}/common.o|${WORK}/common/state.o|${WORK}/backend.o"
    "-DCOMMON_OBJECTS=${WORK}/common.o|${WORK}/common/state.o"
    -P ${SOURCE_DIR}/tools/check/check_links.cmake
  RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_VARIABLE report_out)
expect_refused("The check let objects that use a layer above pass")
expect_named("${report}" "base.o (base) uses _Z9drawnTilev, which game/ defines"
  "platform.o (platform) uses _Z10baseHelperv, which base/ defines"
  "base.o (base) keeps the variable timesAsked"
  "common.o (platform) keeps the variable framesShown")
# Downward use, a weak copy of an inline function, a constant table, a
# variable in the state.cpp of a layer or of the common part, and a
# backend's own variable pass.
foreach(allowed "game.o" "_Z6sharedv" "speedWords" "modeNames" "soundOn" "pointerShown"
    "state.o" "backend.o" "windowWidth")
  string(FIND "${report}" "${allowed}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "The check refused an allowed use (${allowed}):\n${report}")
  endif()
endforeach()
