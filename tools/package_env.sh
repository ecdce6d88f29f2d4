# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the package builds (build_deb.sh, build_server_deb.sh) with
# $root (the source) and $build (the build folder, made and absolute) set:
# what makes a package reproducible and Debian's own. Two builds of the same
# commit give the same bytes, wherever the source and the build folder lie
# and whenever they run. Every time in a package is SOURCE_DATE_EPOCH: the
# last commit's time unless it is set already (outside git, a source
# archive, noon of NEWS.md's newest release); no folder of the build is
# written into a program.

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if ! SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null)"; then
        day="$(sed -n 's/^## [0-9.]* (\([0-9-]*\))$/\1/p' "$root/NEWS.md" | head -n 1)"
        SOURCE_DATE_EPOCH="$(date -u -d "$day 12:00" +%s)"
    fi
fi
export SOURCE_DATE_EPOCH
# Files made by the build are created with the same modes whoever builds.
umask 022

# Debian's hardening flags. They go in at the first configure and stay in
# the build's cache. The more particular folder comes last: it wins where
# both match.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
maps="-ffile-prefix-map=$root=/usr/src/korvelin -ffile-prefix-map=$build=/usr/src/korvelin/build"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS $maps"
