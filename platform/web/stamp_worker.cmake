# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the service worker from its template, named after the contents of
# the page's files: any change to one of them is a new release.
# -DSITE=folder -DTEMPLATE=worker.js.in -DFILES=name,name,...
string(REPLACE "," ";" FILES "${FILES}")
set(contents "")
set(names "")
foreach(name ${FILES})
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND contents "${name} ${hash}\n")
  list(APPEND names "'${name}'")
endforeach()
string(SHA256 release "${contents}")
string(SUBSTRING "${release}" 0 16 KORVELIN_RELEASE)
list(JOIN names ", " KORVELIN_FILES)
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
