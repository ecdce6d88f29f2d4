# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack: a Debian package is made only from the games layout.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_KORVELIN_GAMES_LAYOUT)
  message(FATAL_ERROR "A Debian package needs the games layout: configure a build "
    "folder with -DKORVELIN_GAMES_LAYOUT=ON (tools/build_deb.sh does)")
endif()
