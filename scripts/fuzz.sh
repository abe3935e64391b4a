#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each in turn
# for the given seconds (default 60) on its corpus under tests/data/fuzz/;
# finds go into that folder too, to be kept and replayed by the tests.
# Prints each target's executions per second and total executions.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=${WEAVE_FUZZ_BUILD:-build-fuzz}
jobs=${WEAVE_FUZZ_JOBS:-3}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The fuzz build's UBSan recovers: without this a finding of it is only printed.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt-get install -y clang libclang-rt-dev >/dev/null
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" -DCMAKE_C_FLAGS_RELEASE="-O1 -g1" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DWEAVE_FUZZ=ON -DWEAVE_TESTS=OFF -DWEAVE_UI=OFF >/dev/null
# Everything this configuration builds: the cores and one program per target.
cmake --build "$dir" -j "$jobs"
targets=$(cd "$dir/fuzz" && ls fuzz_* | sed 's/^fuzz_//')
mkdir -p "$dir/fuzz-logs"
total=0
printf '%-12s %12s %14s\n' target exec/s executions
for t in $targets; do
  corpus=tests/data/fuzz/$t
  mkdir -p "$corpus"
  log=$dir/fuzz-logs/$t.log
  # The kept corpus is the seed; new inputs go to a scratch folder, finds
  # (crash-*, leak-*, timeout-*, oom-*) into the corpus folder.
  work=$dir/fuzz-work/$t
  mkdir -p "$work"
  status=0
  "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=1048576 \
    -artifact_prefix="$corpus/" -print_final_stats=1 "$work" "$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf '%-12s %12s %14s%s\n' "$t" "${speed:-?}" "${runs:-?}" "$([ "$status" = 0 ] || echo "  FIND, see $log")"
  total=$((total + ${runs:-0}))
done
echo "total executions: $total"
