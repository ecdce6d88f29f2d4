# SPDX-License-Identifier: GPL-3.0-or-later
# The second Debian package of the project: korvelin-server, the online
# rooms' server with its room program, its pages and the data files, a
# manual page and a systemd unit. Its install rules belong to the component
# "server" alone, so that an installation of the game takes none of them;
# cpack --config CPackServerConfig.cmake in the build folder makes
# korvelin-server_<version>_amd64.deb (tools/build_server_deb.sh does, with
# the game package's Debian flags).

set(server_stage ${CMAKE_BINARY_DIR}/desktop/server)
# Where the package puts things; the unit names them whole.
set(KORVELIN_SERVER_PREFIX /usr)
set(SERVER_PROGRAM ${KORVELIN_SERVER_PREFIX}/sbin/korvelin-server)
set(ROOM_PROGRAM ${KORVELIN_SERVER_PREFIX}/libexec/korvelin-server/korvelin-room)
set(SERVER_SHARE ${KORVELIN_SERVER_PREFIX}/share/korvelin-server)
set(SERVER_DATA ${SERVER_SHARE}/data)
set(SERVER_SITE ${SERVER_SHARE}/site)
set(SERVER_ROOM_PAGE ${SERVER_SHARE}/room)
# The game's page for browsers, when it has been built (tools/build_web.sh).
set(KORVELIN_SERVER_SITE "${CMAKE_SOURCE_DIR}/build-web/site"
  CACHE PATH "The built web site the server package serves, when it is there")

include(${CMAKE_CURRENT_LIST_DIR}/../identity.cmake)
# Every release of NEWS.md, like the game's change log.
korvelin_debian_changelog(KORVELIN_RELEASES korvelin-server "${KORVELIN_MAINTAINER}"
  KORVELIN_SERVER_CHANGELOG)
configure_file(${CMAKE_CURRENT_LIST_DIR}/korvelin-server.service.in
  ${server_stage}/korvelin-server.service @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/korvelin-server.8.in ${server_stage}/korvelin-server.8 @ONLY)
# Written afresh, replaced only when it changed, so that it is compressed
# again only then.
file(WRITE ${server_stage}/changelog.new "${KORVELIN_SERVER_CHANGELOG}")
configure_file(${server_stage}/changelog.new ${server_stage}/changelog COPYONLY)
include(${CMAKE_CURRENT_LIST_DIR}/../compress.cmake)
korvelin_compress_documents(${server_stage} server_compressed korvelin-server.8 changelog)
add_custom_target(korvelin-server-documents ALL DEPENDS ${server_compressed})

set(to EXCLUDE_FROM_ALL COMPONENT server)
install(TARGETS korvelin-server RUNTIME DESTINATION ${KORVELIN_SERVER_PREFIX}/sbin ${to})
install(TARGETS korvelin-room RUNTIME DESTINATION ${KORVELIN_SERVER_PREFIX}/libexec/korvelin-server ${to})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${SERVER_DATA} ${to})
# The room page's scripts are web/room*.js, every one that room.html loads.
file(GLOB room_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/room*.js)
install(FILES ${CMAKE_SOURCE_DIR}/web/room.html ${room_scripts}
  ${CMAKE_SOURCE_DIR}/web/shared.js ${CMAKE_SOURCE_DIR}/web/korvelin.css
  DESTINATION ${SERVER_ROOM_PAGE} ${to})
if(IS_DIRECTORY "${KORVELIN_SERVER_SITE}")
  install(DIRECTORY ${KORVELIN_SERVER_SITE}/ DESTINATION ${SERVER_SITE} ${to})
endif()
install(FILES ${server_stage}/korvelin-server.service DESTINATION /lib/systemd/system ${to})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/korvelin-server.default DESTINATION /etc/default
  RENAME korvelin-server ${to})
install(FILES ${server_stage}/korvelin-server.8.gz
  DESTINATION ${KORVELIN_SERVER_PREFIX}/share/man/man8 ${to})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${server_stage}/changelog.gz
  DESTINATION ${KORVELIN_SERVER_PREFIX}/share/doc/korvelin-server ${to})

# The package's own CPack settings, beside the game's.
# The maintainer scripts are also those of the Debian source package
# (debian/), where debhelper fills their #DEBHELPER# line; here the line
# goes.
set(server_scripts ${CMAKE_CURRENT_LIST_DIR}/conffiles)
foreach(script postinst prerm postrm)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/${script} text)
  string(REPLACE "#DEBHELPER#\n" "" text "${text}")
  file(CONFIGURE OUTPUT ${server_stage}/scripts/${script} CONTENT "${text}" @ONLY)
  file(CHMOD ${server_stage}/scripts/${script} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  list(APPEND server_scripts ${server_stage}/scripts/${script})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/prerm ${CMAKE_CURRENT_LIST_DIR}/postrm)
string(CONCAT server_description
  "Korvelin is a board game of number tiles for two to four players. This\n"
  "package serves it online: each room is a game of its own for up to four\n"
  "players in browsers, run as a process of its own. Rooms outlive the\n"
  "server, so a restart or an upgrade of the server ends no game.\n"
  "\n"
  "The systemd unit runs the server sandboxed, with a user of its own and\n"
  "its state directory as the play folder; a TLS proxy goes in front.")
file(WRITE ${CMAKE_BINARY_DIR}/CPackServerConfig.cmake "
set(CPACK_GENERATOR DEB)
set(CPACK_CMAKE_GENERATOR \"${CMAKE_GENERATOR}\")
set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};korvelin;server;/\")
set(CPACK_PACKAGE_NAME korvelin-server)
set(CPACK_PACKAGE_VERSION \"${PROJECT_VERSION}\")
set(CPACK_PACKAGE_VENDOR \"The Korvelin developers\")
set(CPACK_PACKAGE_CONTACT \"${KORVELIN_MAINTAINER}\")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY \"online rooms of the Korvelin board game, as a service\")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION \"${server_description}\")
set(CPACK_PACKAGE_DESCRIPTION \"${server_description}\")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER \"${KORVELIN_MAINTAINER}\")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE \"${KORVELIN_HOMEPAGE}\")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA \"${server_scripts}\")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_FILE_NAME korvelin-server)
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX \"${CMAKE_BINARY_DIR}\")
set(CPACK_PACKAGE_DIRECTORY \"${CMAKE_BINARY_DIR}/_CPack_Server\")
")
