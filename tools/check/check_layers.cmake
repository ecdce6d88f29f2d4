# The include rule of the program's layers, run by the build before anything
# is compiled and by the suite:
#
#   cmake -DSOURCE_DIR=<tree> -DLAYERS="base;game;..." -DENTRY_POINTS="..." -P check_layers.cmake
#
# LAYERS lists the program's folders lowest first; the platform lies under
# all of them. A file of a layer includes the platform's headers, those of
# the layers below it and those of its own folder, never one of a layer
# above: so no two folders can include each other. In platform/ a backend's
# folder includes the platform's common headers and its own, nothing of
# another backend and nothing of the program; the common part includes no
# backend. The entry points (the main of each executable) sit above
# everything and may include any of it. Only platform/ includes SDL,
# emscripten or the operating system's own headers. Every broken rule is named with its file and line; any one
# fails the check.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "check_layers.cmake needs SOURCE_DIR and LAYERS")
endif()

set(order platform ${LAYERS})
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
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(SDL|emscripten|unistd\\.h|fcntl\\.h|dirent\\.h|sys/|csignal|signal\\.h)")
      if(NOT folder STREQUAL "platform")
        string(APPEND problems "${source}:${number}: only platform/ includes <${CMAKE_MATCH_1}\n")
      endif()
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    if(entry GREATER -1)
      continue()
    endif()
    string(REPLACE "/" ";" header_parts "${header}")
    list(GET header_parts 0 header_folder)
    list(LENGTH header_parts header_depth)
    rank_of(${header_folder} header_rank)
    if(header_rank EQUAL -1 OR header_rank GREATER rank)
      string(APPEND problems "${source}:${number}: ${folder}/ may not include ${header}: "
        "a layer includes only its own folder and the layers below it (${order_text})\n")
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
