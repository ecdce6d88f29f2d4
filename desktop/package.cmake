# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page, the AppStream metadata and the Debian package, from the
# game's own install rules: cpack -G DEB in a build configured with
# KORVELIN_GAMES_LAYOUT gives korvelin_<version>_amd64.deb.

# Who makes the game and where it is published (desktop/identity.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/identity.cmake)
set(KORVELIN_SCREENSHOT_URL "${KORVELIN_HOMEPAGE}/screenshots/korvelin-game.png")
# The package's place is fixed; an installation into a prefix can move.
if(KORVELIN_GAMES_LAYOUT)
  set(KORVELIN_MANUAL_DATA_DIR "${CMAKE_INSTALL_PREFIX}/${KORVELIN_DATA_DIR}")
  set(KORVELIN_MANUAL_DATA_WHERE "")
else()
  set(KORVELIN_MANUAL_DATA_DIR "${KORVELIN_DATA_DIR}")
  set(KORVELIN_MANUAL_DATA_WHERE " under the installation's prefix")
endif()

# The change log and the AppStream release list: every release of NEWS.md
# (read by the top-level CMakeLists.txt, desktop/releases.cmake).
korvelin_debian_changelog(KORVELIN_RELEASES korvelin "${KORVELIN_MAINTAINER}" KORVELIN_CHANGELOG)
korvelin_appstream_releases(KORVELIN_RELEASES KORVELIN_APPSTREAM_RELEASES)

set(stage ${CMAKE_BINARY_DIR}/desktop)
configure_file(desktop/korvelin.6.in ${stage}/korvelin.6 @ONLY)
# Written afresh, replaced only when it changed, so that it is compressed
# again only then.
file(WRITE ${stage}/changelog.new "${KORVELIN_CHANGELOG}")
configure_file(${stage}/changelog.new ${stage}/changelog COPYONLY)
configure_file(desktop/korvelin.metainfo.xml.in
  ${stage}/${KORVELIN_APPSTREAM_ID}.metainfo.xml @ONLY)

include(${CMAKE_CURRENT_LIST_DIR}/compress.cmake)
korvelin_compress_documents(${stage} compressed korvelin.6 changelog)
add_custom_target(korvelin-documents ALL DEPENDS ${compressed})
# The game's install component holds them, so whatever builds the game
# (tools/play.sh builds it alone) makes them too.
add_dependencies(korvelin korvelin-documents)

install(FILES ${stage}/korvelin.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${stage}/${KORVELIN_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
if(KORVELIN_GAMES_LAYOUT)
  install(FILES desktop/copyright ${stage}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
  install(FILES desktop/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME korvelin COMPONENT game)
endif()

# The package holds the game alone: korvelin-sim, the headless twin for
# scripts and tests, stays with the source it is built from.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvelin)
set(CPACK_PACKAGE_VENDOR "The Korvelin developers")
set(CPACK_PACKAGE_CONTACT "${KORVELIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arithmetic tile board game for two to four players")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Korvelin is a board game of number tiles for two to four players at one\n"
  "computer, computer opponents included. A tile may be placed only where\n"
  "its number is the sum, the difference, the product or an exact quotient\n"
  "of the two tiles next to it in a line; operator squares allow only their\n"
  "own operation, double and triple squares multiply the score. The best\n"
  "scores enter a hall of fame, one for each number of players.\n"
  "\n"
  "The game shows 640 x 480 pixels in 16 colours in a window that scales,\n"
  "and is played with the mouse and the keyboard.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVELIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KORVELIN_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};korvelin;game;/")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_KORVELIN_GAMES_LAYOUT ${KORVELIN_GAMES_LAYOUT})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/desktop/cpack_options.cmake)
include(CPack)
