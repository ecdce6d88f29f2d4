# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the package builds (build_deb.sh, build_server_deb.sh) with
# $root (the source, absolute) and $build (the build folder) set; it makes
# the build folder and makes $build absolute. What makes a package
# reproducible and Debian's own. Two builds of the same
# commit give the same bytes, wherever the source and the build folder lie
# and whenever they run. Every time in a package is SOURCE_DATE_EPOCH: the
# last commit's time unless it is set already (outside git, a source
# archive, noon of NEWS.md's newest release); no folder of the build is
# written into a program.

mkdir -p "$build"
build="$(cd "$build" && pwd)"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if ! SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null)"; then
        day="$(sed -n 's/^## [0-9.]* (\([0-9-]*\))$/\1/p' "$root/NEWS.md" | head -n 1)"
        SOURCE_DATE_EPOCH="$(date -u -d "$day 12:00" +%s)"
    fi
fi
export SOURCE_DATE_EPOCH
# Files made by the build are created with the same modes whoever builds.
umask 022

# Debian's hardening flags and -O2. The more particular folder comes last:
# it wins where both match.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
maps="-ffile-prefix-map=$root=/usr/src/korvelin -ffile-prefix-map=$build=/usr/src/korvelin/build"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS $maps"

# Everything that shapes a package, given at every configure: a folder
# configured before (a Debug build, another prefix, other flags, the
# sanitizers) keeps nothing of that in its cache, and what the environment
# gave at a folder's first configure counts for nothing later.
package_settings=(-DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr
    "-DCMAKE_CXX_FLAGS=$CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS"
    -DCMAKE_INSTALL_DATAROOTDIR=share -DCMAKE_INSTALL_DATADIR=share
    -DCMAKE_INSTALL_MANDIR=share/man -DCMAKE_INSTALL_DOCDIR=share/doc/korvelin
    -DKORVELIN_SANITIZE= -DKORVELIN_WERROR=OFF -DKORVELIN_FUZZ=OFF -DKORVELIN_SDL=ON
    -DKORVELIN_TESTS=OFF -DKORVELIN_BENCHMARKS=OFF)

# What a configure cannot change in a folder: its generator and its
# compiler. A folder made with others is refused, with what to do.
package_folder_check() {
    local cache="$build/CMakeCache.txt" made compiler wanted
    [ -f "$cache" ] || return 0
    made="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")"
    if [ -n "$made" ] && [ "$made" != Ninja ]; then
        echo "$build was configured for $made, not Ninja: give an empty folder or remove this one" >&2
        exit 1
    fi
    compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")"
    wanted="$(command -v "${CXX:-c++}" || true)"
    if [ -n "$compiler" ] && [ -n "$wanted" ] \
        && [ "$(readlink -f "$compiler")" != "$(readlink -f "$wanted")" ]; then
        echo "$build was configured with the compiler $compiler, not $wanted: give an empty folder or remove this one" >&2
        exit 1
    fi
}

# package_configure SETTINGS...: configures $build for a package, from the
# top of the source, with the package's settings and then the given ones.
package_configure() {
    cd "$root"
    package_folder_check
    cmake -S "$root" -B "$build" -G Ninja "${package_settings[@]}" "$@" >/dev/null
}

# package_pack NAME CPACK_ARGUMENTS...: packs NAME_<version>_amd64.deb in
# $build, in place of any older one, and prints its path last.
package_pack() {
    local name="$1"
    shift
    rm -f "$build/$name"_*_amd64.deb
    (cd "$build" && cpack "$@" >/dev/null)
    ls "$build/$name"_*_amd64.deb
}
