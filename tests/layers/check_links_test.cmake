# The symbol rule of the layers, run over objects compiled from a small
# fixture that breaks it (tests/layers/links/). Run by the suite with
# SOURCE_DIR, COMPILER, NM and WORK (a scratch folder).
cmake_minimum_required(VERSION 3.25)

set(fixture ${CMAKE_CURRENT_LIST_DIR}/links)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# -O0 so that the inline function is emitted, weak, in both objects.
foreach(part base game platform)
  execute_process(COMMAND ${COMPILER} -std=c++20 -O0 -c ${fixture}/${part}.cpp -o ${WORK}/${part}.o
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The fixture ${part}.cpp did not compile:\n${errors}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM} "-DLAYERS=base;game"
    -DOBJECTS_base=${WORK}/base.o -DOBJECTS_game=${WORK}/game.o
    -DPLATFORM_OBJECTS=${WORK}/platform.o -P ${SOURCE_DIR}/tools/check/check_links.cmake
  RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_VARIABLE report_out)
string(APPEND report "${report_out}")
string(REGEX REPLACE "[ \t\r\n]+" " " report "${report}")
if(status EQUAL 0)
  message(FATAL_ERROR "The check let objects that use a layer above pass:\n${report}")
endif()
foreach(line "base.o (base) uses _Z9drawnTilev, which game/ defines"
    "platform.o (platform) uses _Z10baseHelperv, which base/ defines")
  string(FIND "${report}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "The check missed \"${line}\":\n${report}")
  endif()
endforeach()
# Downward use and a weak copy of an inline function pass.
foreach(allowed "game.o" "_Z6sharedv")
  string(FIND "${report}" "${allowed}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "The check refused an allowed use (${allowed}):\n${report}")
  endif()
endforeach()
