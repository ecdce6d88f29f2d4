#!/bin/bash
# One of two servers behind haproxy killed and started again.
# Arguments: korvelin-sim, the source folder.
exec bash "$2/tests/room/run.sh" "$1" "$2" server_down.py
