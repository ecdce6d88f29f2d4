# SPDX-License-Identifier: GPL-3.0-or-later
# The order of the layers for symbols, run by the build once the layers'
# objects are compiled and by the suite over a fixture:
#
#   cmake -DNM=<nm> -DOBJDUMP=<objdump> -DLAYERS="base;game;..."
#         -DOBJECTS_base="a.o|b.o" ... -DPLATFORM_OBJECTS="c.o|d.o"
#         -DCOMMON_OBJECTS="c.o" -P check_links.cmake
#
# The include rule keeps a layer from naming a header of a layer above; this
# keeps it from reaching one through a declaration of its own. A symbol that
# an object of a layer uses and does not define must not be defined by a
# layer above it; a symbol the platform uses must not be defined by any
# layer of the program. Only strong definitions count: an inline function
# or a template is emitted as a weak copy in every object that uses it.
# Every such symbol is named with the object that uses it and the layer
# that defines it; any one fails the check.
#
# With OBJDUMP, a layer's mutable state is checked to lie in one place: an
# object of a layer other than its state.cpp that keeps a variable in
# writable data (.data or .bss, not the read-only relocated data of a
# constant table) fails the check, so that every record is defined beside
# the reset that gives it its start value. COMMON_OBJECTS, the objects of
# the platform's common part (platform/*.cpp, among PLATFORM_OBJECTS), are
# held to the same rule; a backend keeps its state where it likes.
cmake_minimum_required(VERSION 3.25)

if(NOT NM OR NOT LAYERS)
  message(FATAL_ERROR "check_links.cmake needs NM and LAYERS")
endif()

# The lines that TOOL ARGUMENTS... prints about one object; a tool that
# cannot read it stops the check.
function(object_listing object result tool)
  execute_process(COMMAND ${tool} ${ARGN} ${object} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tool} could not read ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

# The strong external definitions of the objects, one symbol a line.
function(defined_symbols objects result)
  set(symbols "")
  foreach(object ${objects})
    object_listing(${object} lines ${NM} -g --defined-only -P)
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ ]+) [TDBRC] ")
        list(APPEND symbols ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endforeach()
  set(${result} ${symbols} PARENT_SCOPE)
endfunction()

# The symbols that one object uses without defining them.
function(undefined_symbols object result)
  object_listing(${object} lines ${NM} -u -P)
  set(symbols "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) ")
      list(APPEND symbols ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${result} ${symbols} PARENT_SCOPE)
endfunction()

foreach(layer ${LAYERS})
  string(REPLACE "|" ";" objects_${layer} "${OBJECTS_${layer}}")
  defined_symbols("${objects_${layer}}" defined_${layer})
endforeach()
string(REPLACE "|" ";" platform_objects "${PLATFORM_OBJECTS}")

# Which layer above the user (or, for the platform, any layer) defines it.
set(problems "")
function(check_object object user layers_above)
  undefined_symbols(${object} used)
  set(found_problems "${problems}")
  get_filename_component(name ${object} NAME)
  foreach(symbol ${used})
    foreach(layer ${layers_above})
      list(FIND defined_${layer} ${symbol} found)
      if(found GREATER -1)
        string(APPEND found_problems "${name} (${user}) uses ${symbol}, which ${layer}/ defines: "
          "a layer uses only its own symbols and those of the layers below it\n")
        break()
      endif()
    endforeach()
  endforeach()
  set(problems "${found_problems}" PARENT_SCOPE)
endfunction()

set(above ${LAYERS})
foreach(object ${platform_objects})
  check_object(${object} platform "${above}")
endforeach()
foreach(layer ${LAYERS})
  list(REMOVE_AT above 0)
  if(NOT above)
    break()
  endif()
  foreach(object ${objects_${layer}})
    check_object(${object} ${layer} "${above}")
  endforeach()
endforeach()

# Variables in writable data: objdump -t lines such as
#   0000000000000000 g     O .bss	0000000000000020 dataDirectory
function(check_state object owner)
  get_filename_component(name ${object} NAME)
  if(name MATCHES "^state\\.(cpp\\.)?o(bj)?$")
    return()
  endif()
  object_listing(${object} lines ${OBJDUMP} -t)
  set(found_problems "${problems}")
  foreach(line IN LISTS lines)
    if(line MATCHES " O (\\.(data|bss)[^ \t]*)[ \t]+[0-9a-f]+ (.* )?([^ ]+)$")
      set(section ${CMAKE_MATCH_1})
      set(symbol ${CMAKE_MATCH_4})
      if(section MATCHES "^\\.data\\.rel\\.ro" OR symbol MATCHES "^(DW\\.ref\\.|__|\\.)")
        continue()
      endif()
      string(APPEND found_problems "${name} (${owner}) keeps the variable ${symbol}: "
        "${owner}'s state is defined in its state.cpp, beside its reset\n")
    endif()
  endforeach()
  set(problems "${found_problems}" PARENT_SCOPE)
endfunction()

if(OBJDUMP)
  foreach(layer ${LAYERS})
    foreach(object ${objects_${layer}})
      check_state(${object} ${layer})
    endforeach()
  endforeach()
  string(REPLACE "|" ";" common_objects "${COMMON_OBJECTS}")
  foreach(object ${common_objects})
    check_state(${object} platform)
  endforeach()
endif()

if(problems)
  message(FATAL_ERROR "Symbols against the order of the layers:\n${problems}")
endif()
