# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cmake --install: writes the desktop entry with the launcher's
# place under the prefix of this installation (--prefix included), so a
# desktop finds the game wherever it was installed. Expects
# KORVELIN_DESKTOP_TEMPLATE, KORVELIN_DESKTOP_STAGE, KORVELIN_BINDIR and
# KORVELIN_APPLICATIONS_DIR.
if(IS_ABSOLUTE "${KORVELIN_BINDIR}")
  set(launcher "${KORVELIN_BINDIR}/korvelin")
else()
  set(launcher "${CMAKE_INSTALL_PREFIX}/${KORVELIN_BINDIR}/korvelin")
endif()

# A path with blanks or other reserved characters is quoted, with the
# quoting's own escapes; then the backslashes of the string value are
# doubled and percent signs, field codes otherwise, are doubled too.
set(exec "${launcher}")
if(NOT exec MATCHES "^[A-Za-z0-9/._+-]*$")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(KORVELIN_DESKTOP_EXEC "${exec}")

configure_file("${KORVELIN_DESKTOP_TEMPLATE}" "${KORVELIN_DESKTOP_STAGE}/korvelin.desktop" @ONLY)
if(IS_ABSOLUTE "${KORVELIN_APPLICATIONS_DIR}")
  set(destination "${KORVELIN_APPLICATIONS_DIR}")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${KORVELIN_APPLICATIONS_DIR}")
endif()
file(INSTALL DESTINATION "${destination}" TYPE FILE
  FILES "${KORVELIN_DESKTOP_STAGE}/korvelin.desktop")
