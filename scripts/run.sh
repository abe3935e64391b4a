#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Without a
# display it starts under Xvfb (so it can be seen by screenshots).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DWEAVE_UI=ON -DWEAVE_TESTS=OFF
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: starting under Xvfb."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" build/app/vexa-weave "$@"
fi
exec build/app/vexa-weave "$@"
