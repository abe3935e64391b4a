#!/usr/bin/env bash
# Draws the main window, the image box and the technical section under Xvfb and keeps the pictures in <build>/screenshots/.
# Usage: scripts/screenshot.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tool="$build/tests/shell/ui/shell_screenshot"
if [[ ! -x "$tool" ]]; then
  echo "screenshot: $tool is not built" >&2
  exit 1
fi
out="$build/screenshots"
mkdir -p "$out"
export WEAVE_RESOURCES_DIR="$PWD/resources"
for page in MainPage SimulationPage Finishingpage; do
  xvfb-run -a -s "-screen 0 1600x1000x24" "$tool" "$out/main-window-$page.png" "$page"
done
cp "$out/main-window-MainPage.png" "$out/main-window.png"
# A fixture fabric opened and simulated with F9.
simtool="$build/tests/simulation/simulation_screenshot"
if [[ -x "$simtool" ]]; then
  xvfb-run -a -s "-screen 0 1600x1000x24" "$simtool" "$out/simulation-window.png"
  for look in pile washing towel overprint; do
    xvfb-run -a -s "-screen 0 1600x1000x24" "$simtool" "$out/simulation-$look.png" "$look"
  done
fi
# The image box: a 4000 x 3000 picture at 25 %, and its cell grid at 800 %.
zoomtool="$build/tests/imaging/zview/zview_screenshot"
if [[ -x "$zoomtool" ]]; then
  xvfb-run -a -s "-screen 0 1600x1000x24" "$zoomtool" "$out"
fi
# The technical section with an opened fabric.
tech="$build/tests/dobby/techsection_screenshot"
if [[ -x "$tech" ]]; then
  xvfb-run -a -s "-screen 0 1600x1000x24" "$tech" "$out/technical-section.png"
fi
echo "screenshots in $out"
