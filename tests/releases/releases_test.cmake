# SPDX-License-Identifier: GPL-3.0-or-later
# NEWS.md's releases as the build reads them (desktop/releases.cmake), on a
# file of three releases: every one becomes an entry of the Debian change
# log and a <release> of the AppStream list, newest first, each with its own
# date; items wrap (the lengths counted before the XML entities) and go on
# over indented lines; a file the build cannot
# read stops it with a line that says why.
# Run by ctest: cmake -DSOURCE_DIR=... -DWORK=... -P releases_test.cmake
include(${SOURCE_DIR}/desktop/releases.cmake)
file(MAKE_DIRECTORY ${WORK})
set(failures 0)
macro(expect what got want)
  if(NOT "${got}" STREQUAL "${want}")
    message(SEND_ERROR "${what}:\n${got}\nnot:\n${want}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

file(WRITE ${WORK}/NEWS.md "# Release notes

Text above the first entry.

## 2.0 (2028-02-29)

- Tiles & squares <bold> at last, an item long enough that it has to be wrapped over two lines.
- Two items
  over two lines.

## 1.10 (2027-01-01)

- One item.

## 1.0.1 (2026-03-01)

- The first.
")
korvelin_read_releases(${WORK}/NEWS.md R)
expect("versions" "${R_VERSIONS}" "2.0;1.10;1.0.1")
expect("dates" "${R_DATES}" "2028-02-29;2027-01-01;2026-03-01")
expect("the joined item" "${R_ITEMS_2.0}"
  "Tiles & squares <bold> at last, an item long enough that it has to be wrapped over two lines.;Two items over two lines.")

korvelin_debian_changelog(R korvelin "A Packager <a@example.org>" changelog)
expect("the change log" "${changelog}" "korvelin (2.0) unstable; urgency=medium

  * Tiles & squares <bold> at last, an item long enough that it has to be
    wrapped over two lines.
  * Two items over two lines.

 -- A Packager <a@example.org>  Tue, 29 Feb 2028 12:00:00 +0000

korvelin (1.10) unstable; urgency=medium

  * One item.

 -- A Packager <a@example.org>  Fri, 01 Jan 2027 12:00:00 +0000

korvelin (1.0.1) unstable; urgency=medium

  * The first.

 -- A Packager <a@example.org>  Sun, 01 Mar 2026 12:00:00 +0000
")

# Each package's log names it in every entry.
korvelin_debian_changelog(R korvelin-server "A Packager <a@example.org>" changelog)
string(REGEX MATCHALL "[a-z-]+ \\([0-9.]+\\) unstable" headings "${changelog}")
expect("the server's headings" "${headings}"
  "korvelin-server (2.0) unstable;korvelin-server (1.10) unstable;korvelin-server (1.0.1) unstable")

korvelin_appstream_releases(R appstream)
expect("the AppStream releases" "${appstream}" "    <release version=\"2.0\" date=\"2028-02-29\">
      <description>
        <ul>
          <li>Tiles &amp; squares &lt;bold&gt; at last, an item long enough that it has
            to be wrapped over two lines.</li>
          <li>Two items over two lines.</li>
        </ul>
      </description>
    </release>
    <release version=\"1.10\" date=\"2027-01-01\">
      <description>
        <ul>
          <li>One item.</li>
        </ul>
      </description>
    </release>
    <release version=\"1.0.1\" date=\"2026-03-01\">
      <description>
        <ul>
          <li>The first.</li>
        </ul>
      </description>
    </release>")

# The dates of mail across the turns of months, years and leap days.
foreach(case "1970-01-01|Thu, 01 Jan 1970" "2000-02-29|Tue, 29 Feb 2000" "2026-12-31|Thu, 31 Dec 2026"
    "2100-03-01|Mon, 01 Mar 2100")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 day)
  list(GET case 1 want)
  korvelin_mail_date(${day} got)
  expect("the mail date of ${day}" "${got}" "${want} 12:00:00 +0000")
endforeach()

# Files the build refuses, each with the words of its reason.
set(bad_heading "## 1.2 2026-12-23\n\n- An item.\n")
set(no_item "## 1.2 (2026-12-23)\n\n## 1.1 (2026-12-22)\n\n- An item.\n")
set(stray_line "## 1.2 (2026-12-23)\n\nNot an item.\n")
set(twice "## 1.2 (2026-12-23)\n\n- A.\n\n## 1.2 (2026-12-22)\n\n- B.\n")
set(nothing "# Release notes\n")
set(semicolon "## 1.2 (2026-12-23)\n\n- A\; B.\n")
foreach(case "bad_heading|must read" "no_item|lists no change" "stray_line|no item"
    "twice|two entries" "nothing|holds no release" "semicolon|without semicolons")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 reason)
  # CMake breaks a long message where a blank is.
  string(REPLACE " " "[ \n]+" reason "${reason}")
  file(WRITE ${WORK}/${name}.md "${${name}}")
  file(WRITE ${WORK}/${name}.cmake "include(${SOURCE_DIR}/desktop/releases.cmake)\nkorvelin_read_releases(${WORK}/${name}.md R)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/${name}.cmake RESULT_VARIABLE status ERROR_VARIABLE said)
  if(status EQUAL 0 OR NOT said MATCHES "${reason}")
    message(SEND_ERROR "${name}: status ${status}, said: ${said}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} failures")
endif()
