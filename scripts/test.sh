#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# all tests in parallel, then the core tests again under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

scripts/build.sh build -DWEAVE_UI=ON -DWEAVE_TESTS=ON
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600

if [[ -x scripts/screenshot.sh ]]; then
  scripts/screenshot.sh build || echo "screenshot: not taken"
fi

if [[ "${WEAVE_SKIP_SANITIZE:-0}" != 1 ]]; then
  scripts/build.sh build-asan -DWEAVE_UI=OFF -DWEAVE_TESTS=ON -DWEAVE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j "$jobs" -L core --output-on-failure --timeout 900
fi
