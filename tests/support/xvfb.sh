# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the shell scripts that need a private X server (tests and
# measuring scripts alike), so that nothing ever appears on, or types into,
# the user's own desktop.
#
# start_xvfb FOLDER [ARGUMENTS...]: starts Xvfb with one 1280 x 1024 x 24
# screen and the arguments; Xvfb picks a free display itself and writes its
# number into FOLDER/display once it accepts clients. Sets xvfb_pid and
# exports DISPLAY. When it did not start within 10 s it says so on standard
# error and returns 1, with the server stopped. The caller stops it
# ($xvfb_pid) when it is done.
start_xvfb() {
    local folder="$1"
    shift
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$folder/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$folder/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$folder/display" ]; then
        kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
        echo "Xvfb did not start" >&2
        return 1
    fi
    DISPLAY=":$(head -n1 "$folder/display")"
    export DISPLAY
}
