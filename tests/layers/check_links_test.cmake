# SPDX-License-Identifier: GPL-3.0-or-later
# The symbol rule of the layers, run over objects compiled from a small
# fixture that breaks it (tests/layers/links/). Run by the suite with
# SOURCE_DIR, COMPILER, NM, OBJDUMP and WORK (a scratch folder).
cmake_minimum_required(VERSION 3.25)

set(fixture ${CMAKE_CURRENT_LIST_DIR}/links)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# -O0 so that the inline function is emitted, weak, in both objects.
foreach(part base state game platform)
  execute_process(COMMAND ${COMPILER} -std=c++20 -O0 -c ${fixture}/${part}.cpp -o ${WORK}/${part}.o
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The fixture ${part}.cpp did not compile:\n${errors}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM} -DOBJDUMP=${OBJDUMP} "-DLAYERS=base;game"
    "-DOBJECTS_base=${WORK}/base.o|${WORK}/state.o" -DOBJECTS_game=${WORK}/game.o
    -DPLATFORM_OBJECTS=${WORK}/platform.o -P ${SOURCE_DIR}/tools/check/check_links.cmake
  RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_VARIABLE report_out)
string(APPEND report "${report_out}")
string(REGEX REPLACE "[ \t\r\n]+" " " report "${report}")
if(status EQUAL 0)
  message(FATAL_ERROR "The check let objects that use a layer above pass:\n${report}")
endif()
foreach(line "base.o (base) uses _Z9drawnTilev, which game/ defines"
    "platform.o (platform) uses _Z10baseHelperv, which base/ defines"
    "base.o (base) keeps the variable timesAsked")
  string(FIND "${report}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "The check missed \"${line}\":\n${report}")
  endif()
endforeach()
# Downward use, a weak copy of an inline function, a constant table and a
# variable in the layer's state.cpp pass.
foreach(allowed "game.o" "_Z6sharedv" "speedWords" "soundOn" "state.o")
  string(FIND "${report}" "${allowed}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "The check refused an allowed use (${allowed}):\n${report}")
  endif()
endforeach()
