# SPDX-License-Identifier: GPL-3.0-or-later
# Who makes Korvelin and where it is published, in this one place: the
# packages' Maintainer and Homepage, the AppStream id and the screenshot's
# address. They are placeholders at example.org until the project has a
# home of its own; a new home is written here and nowhere else.
#
# The build reads this file. The Debian files that cannot read it
# (debian/control, debian/changelog, the copyright files) are written from
# it and from NEWS.md by desktop/debian_files.cmake, and the test
# debian_files fails when one of them says something else.
set(KORVELIN_MAINTAINER "The Korvelin developers <korvelin@example.org>")
set(KORVELIN_HOMEPAGE "https://korvelin.example.org")
set(KORVELIN_APPSTREAM_ID org.example.korvelin)
