# SPDX-License-Identifier: GPL-3.0-or-later
# The include rule of the program's layers, run by the build before anything
# is compiled and by the suite:
#
#   cmake -DSOURCE_DIR=<tree> -DLAYERS="base;game;..." -DENTRY_POINTS="..." -P check_layers.cmake
#
# LAYERS lists the program's folders lowest first; the platform lies under
# all of them. A file of a layer includes the platform's device headers,
# those of the layers below it and those of its own folder, never one of a
# layer above: so no two folders can include each other. Of the platform the
# program sees only the device headers (deviceHeaders below), never the seam
# to a backend or a backend's own header; of everything outside the project
# only the C++ standard library (standardHeaders below), less its doors to
# the operating system. In platform/ a backend's folder includes the
# platform's common headers and its own, nothing of another backend and
# nothing of the program; the common part includes no backend. The entry
# points (the main of each executable) sit above everything and may include
# any of it. The server (server/) is a program of its own beside the game:
# it includes its own folder and the room's link to it
# (platform/room/link.h), nothing of the game's program or platform. Only
# platform/ and server/ include SDL, emscripten, Boost or the operating
# system's own headers. Every broken rule is named with its file and line;
# any one fails the check.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "check_layers.cmake needs SOURCE_DIR and LAYERS")
endif()

set(order platform ${LAYERS})

# The C++ standard library, less what reaches the operating system: threads
# and their locks, signals and long jumps, clocks and dates, files and
# streams on them, random devices and locales. The machine is the
# platform's, so that the program runs the same on every backend and, under
# the headless twin, the same every time.
set(standardHeaders
  algorithm any array bit bitset cassert cctype cerrno cfenv cfloat charconv cinttypes climits
  cmath compare complex concepts coroutine cstdarg cstddef cstdint cstdio cstdlib cstring cuchar
  cwchar cwctype deque exception format forward_list functional initializer_list iomanip ios
  iosfwd istream iterator limits list map memory memory_resource new numbers numeric optional
  ostream queue ranges ratio scoped_allocator set source_location span sstream stack stdexcept
  streambuf string string_view system_error tuple type_traits typeindex typeinfo unordered_map
  unordered_set utility valarray variant vector version)
# The platform's headers that the program may include: its whole view of the
# machine. backend.h, the console's model and the font are the backends'.
set(deviceHeaders
  platform/clock.h platform/console.h platform/files.h platform/graphics.h platform/json.h
  platform/keyboard.h platform/mouse.h platform/speaker.h platform/system.h)
# What the server may include of the project besides its own folder.
set(serverHeaders platform/room/link.h)
string(REPLACE ";" " <- " order_text "${order}")
set(problems "")

# The rank of a folder in the order, or -1 for a folder that is no layer.
function(rank_of folder result)
  list(FIND order "${folder}" index)
  set(${result} ${index} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/platform/*.h)
foreach(layer ${LAYERS})
  file(GLOB layer_sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h)
  list(APPEND sources ${layer_sources})
endforeach()
file(GLOB_RECURSE server_sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/server/*.cpp ${SOURCE_DIR}/server/*.h)
list(APPEND sources ${server_sources})

foreach(source ${sources})
  list(FIND ENTRY_POINTS "${source}" entry)
  string(REPLACE "/" ";" parts "${source}")
  list(GET parts 0 folder)
  rank_of(${folder} rank)
  list(LENGTH parts depth)
  set(backend "")
  if(folder STREQUAL "platform" AND depth GREATER 2)
    list(GET parts 1 backend)
  endif()

  file(STRINGS ${SOURCE_DIR}/${source} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      list(FIND standardHeaders "${header}" standard)
      if(rank GREATER 0 AND standard EQUAL -1)
        string(APPEND problems "${source}:${number}: only platform/ includes <${header}>: "
          "the program's layers include only the C++ standard library\n")
      endif()
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      if(line MATCHES "^[ \t]*#[ \t]*include")
        string(APPEND problems "${source}:${number}: an include the check cannot read: "
          "name the header as <header> or \"folder/header.h\"\n")
      endif()
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    if(entry GREATER -1)
      continue()
    endif()
    if(folder STREQUAL "server")
      list(FIND serverHeaders "${header}" allowed)
      if(NOT header MATCHES "^server/" AND allowed EQUAL -1)
        string(APPEND problems "${source}:${number}: server/ may not include ${header}: "
          "the server knows only its own folder and ${serverHeaders}\n")
      endif()
      continue()
    endif()
    string(REPLACE "/" ";" header_parts "${header}")
    list(GET header_parts 0 header_folder)
    list(LENGTH header_parts header_depth)
    rank_of(${header_folder} header_rank)
    if(header_rank EQUAL -1 OR header_rank GREATER rank)
      string(APPEND problems "${source}:${number}: ${folder}/ may not include ${header}: "
        "a layer includes only its own folder and the layers below it (${order_text})\n")
    elseif(rank GREATER 0 AND header_rank EQUAL 0 AND NOT header IN_LIST deviceHeaders)
      string(APPEND problems "${source}:${number}: ${folder}/ may not include ${header}: "
        "the program includes only the platform's device headers\n")
    elseif(folder STREQUAL "platform" AND header_folder STREQUAL "platform" AND header_depth GREATER 2)
      list(GET header_parts 1 header_backend)
      if(NOT header_backend STREQUAL backend)
        if(backend STREQUAL "")
          string(APPEND problems "${source}:${number}: the platform's common part may not include "
            "${header}: no backend is known below the backends\n")
        else()
          string(APPEND problems "${source}:${number}: the ${backend} backend may not include "
            "${header}: a backend knows only the platform's common part and itself\n")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes against the order of the layers:\n${problems}")
endif()
