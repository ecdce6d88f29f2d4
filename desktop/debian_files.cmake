# SPDX-License-Identifier: GPL-3.0-or-later
# The files of debian/ that say what NEWS.md and desktop/identity.cmake say:
# debian/changelog (every release of NEWS.md), the Maintainer and Homepage
# of debian/control, debian/copyright (desktop/copyright, the game's), and
# the contact and source of the copyright files. A release is a new entry
# at the top of NEWS.md, then
#   cmake -DMODE=write -P desktop/debian_files.cmake
# writes them; with -DMODE=check (the test debian_files) it writes nothing
# and fails, naming each file, when one of them is not what it would write.
cmake_minimum_required(VERSION 3.25)
get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
include(${source}/desktop/releases.cmake)
include(${source}/desktop/identity.cmake)
if(NOT MODE STREQUAL "write" AND NOT MODE STREQUAL "check")
  message(FATAL_ERROR "give -DMODE=write or -DMODE=check")
endif()

korvelin_read_releases(${source}/NEWS.md releases)
korvelin_debian_changelog(releases korvelin "${KORVELIN_MAINTAINER}" changelog)

# with_field(TEXT FIELD VALUE OUT): the field's line in TEXT says VALUE.
function(with_field text field value out)
  string(REGEX REPLACE "(^|\n)${field}: [^\n]*" "\\1${field}: ${value}" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${source}/debian/control control)
with_field("${control}" Maintainer "${KORVELIN_MAINTAINER}" control)
with_field("${control}" Homepage "${KORVELIN_HOMEPAGE}" control)
foreach(name game server)
  if(name STREQUAL "game")
    set(path ${source}/desktop/copyright)
  else()
    set(path ${source}/desktop/server/copyright)
  endif()
  file(READ ${path} text)
  with_field("${text}" Upstream-Contact "${KORVELIN_MAINTAINER}" text)
  with_field("${text}" Source "${KORVELIN_HOMEPAGE}" text)
  set(copyright_${name} "${text}")
endforeach()

set(faults "")
foreach(entry "debian/changelog|changelog" "debian/control|control"
    "debian/copyright|copyright_game" "desktop/copyright|copyright_game"
    "desktop/server/copyright|copyright_server")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 path)
  list(GET entry 1 variable)
  set(held "")
  if(EXISTS ${source}/${path})
    file(READ ${source}/${path} held)
  endif()
  if(NOT held STREQUAL "${${variable}}")
    if(MODE STREQUAL "write")
      file(WRITE ${source}/${path} "${${variable}}")
      message(STATUS "wrote ${path}")
    else()
      string(APPEND faults "\n  ${path}")
    endif()
  endif()
endforeach()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "not what NEWS.md and desktop/identity.cmake say:${faults}\n"
    "write them with: cmake -DMODE=write -P desktop/debian_files.cmake")
endif()
