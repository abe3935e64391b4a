#!/bin/sh
# Usage: xvfb-test.sh "<screen>" program [args...]
# Runs a test program under an Xvfb of its own. "xvfb-run -a" searches for a
# free display from its start number on, and two runs searching at once can
# take the same one; a start number drawn from the process id keeps the test
# runs of other build folders on this machine apart (ctest's lock keeps one
# folder's runs apart).
screen=$1
shift
exec xvfb-run -a -n $((100 + $$ % 900)) -s "-screen 0 $screen" "$@"
