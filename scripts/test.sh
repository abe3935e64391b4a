#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# all tests in parallel, then the core tests again under ASan and UBSan.
# Each stage's wall time is printed, so that a creeping budget shows in every log.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

declare -a stage_lines=()
stage() {
  local name=$1 start=$SECONDS rc=0
  shift
  echo "== stage $name"
  "$@" || rc=$?
  stage_lines+=("$(printf '%-16s %5d s' "$name" $((SECONDS - start)))")
  echo "== stage $name: $((SECONDS - start)) s"
  return $rc
}
summary() {
  echo "== stage times (wall):"
  printf '   %s\n' "${stage_lines[@]}"
  echo "   total            $SECONDS s"
}
trap summary EXIT

stage setup scripts/setup.sh
# No debug information in the main build: its failures are read from the test
# output; the sanitizer build keeps line tables for its stacks.
stage configure scripts/build.sh build --configure-only -DWEAVE_UI=ON -DWEAVE_TESTS=ON -DWEAVE_DEBUG_INFO=none
stage build scripts/build.sh build
# ctest lists skipped tests only by name: their count shows in every log.
count_skips() {
  local log rc=0
  log=$(mktemp)
  "$@" 2>&1 | tee "$log" || rc=$?
  echo "== skipped tests: $(grep -c '\*\*\*Skipped' "$log" || true)"
  rm -f "$log"
  return $rc
}

stage tests count_skips ctest --test-dir build -j "$jobs" -LE oneprocess --output-on-failure --timeout 600
# Each test program again, all its tests in one process, as a user's session
# runs them: what one test leaves behind for the next shows here.
stage one-process count_skips ctest --test-dir build -j "$jobs" -L oneprocess --output-on-failure

if [[ -x scripts/screenshot.sh ]]; then
  stage screenshots scripts/screenshot.sh build || echo "screenshot: not taken"
fi

if [[ "${WEAVE_SKIP_SANITIZE:-0}" != 1 ]]; then
  # clang builds the sanitized code in about half the time GCC takes.
  asan_compiler=()
  if command -v clang >/dev/null && command -v clang++ >/dev/null; then
    asan_compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  fi
  stage asan-configure scripts/build.sh build-asan --configure-only -DWEAVE_UI=OFF -DWEAVE_TESTS=ON -DWEAVE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DWEAVE_DEBUG_INFO=lines "${asan_compiler[@]}"
  stage asan-build scripts/build.sh build-asan
  # Leaks of third-party code the tests drive (SANE's test backend) are
  # suppressed by the libraries' names in tests/support/lsan.supp.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/support/lsan.supp":print_suppressions=0 \
    stage asan-tests count_skips ctest --test-dir build-asan -j "$jobs" -L core --output-on-failure --timeout 900
fi
