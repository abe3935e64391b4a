#!/usr/bin/env bash
# Usage: one-process.sh <log folder> program [args...]
# Runs a test program with all its tests in one process. A failing run keeps
# its whole output in <log folder>/<program>.log, with gtest's XML beside it,
# and ends its output with what went wrong: each failed test with its own
# lines, or the test that was running when the program died. A passing run
# leaves no log behind, so that an old failure is never read as a new one.
set -uo pipefail
folder=$1
shift
name=$(basename "$1")
mkdir -p "$folder"
log="$folder/$name.log"
xml="$folder/$name.xml"
rm -f "$log" "$xml"

"$@" --gtest_output="xml:$xml" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
if [[ $rc -eq 0 ]]; then
  rm -f "$log" "$xml"
  exit 0
fi

echo
how="exit status $rc"
[[ $rc -gt 128 ]] && how="killed by signal $((rc - 128))"
echo "== $name failed ($how); its whole output is kept in $log"
awk '
  /^\[ RUN      \] / { name = $4; body = ""; running = 1; next }
  /^\[       OK \] / || /^\[  SKIPPED \] / { if ($4 == name) running = 0; next }
  /^\[  FAILED  \] / {
    if (running && $4 == name) { printf "-- %s\n%s", name, body; running = 0 }
    next
  }
  running { body = body $0 "\n" }
  END { if (running) printf "-- %s was running when the program ended:\n%s", name, body }
' "$log"
exit $rc
