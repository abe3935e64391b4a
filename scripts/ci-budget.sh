#!/usr/bin/env bash
# Measures the CI budget as a new machine meets it: the test command run from a
# clean clone, pinned to two cores, with the compiler cache off. Prints each
# stage's wall time and the ten slowest translation units of each build.
# Usage: scripts/ci-budget.sh [git-ref] [cores]   (defaults: HEAD, 0,1)
set -euo pipefail
cd "$(dirname "$0")/.."
ref=${1:-HEAD}
cores=${2:-0,1}
src=$PWD
# Beside the checkout, so that the clone finds ../shared/data as the checkout does.
work=$(mktemp -d "$src/../ci-budget.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q --no-hardlinks "$src" "$work/clone"
git -C "$work/clone" checkout -q "$(git rev-parse "$ref")"
# A worktree one folder further down finds it two folders up, as CMake does.
for shared in "$src/../shared" "$src/../../shared"; do
  if [[ -d $shared ]]; then ln -s "$(cd "$shared" && pwd)" "$work/shared"; break; fi
done
cd "$work/clone"
log="$work/test.log"
start=$SECONDS
rc=0
CCACHE_DISABLE=1 taskset -c "$cores" bash .ci/run >"$log" 2>&1 || rc=$?
echo "ref $(git rev-parse --short HEAD), cores $cores, exit $rc, $((SECONDS - start)) s"
sed -n '/^== stage times/,$p' "$log"
grep -E '^[0-9]+% tests passed|tests failed out of' "$log" || true
for dir in build build-asan; do
  [[ -f "$dir/.ninja_log" ]] || continue
  echo "== slowest translation units in $dir (s):"
  awk -F'\t' '!/^#/ && $4 ~ /\.(o|gch)$/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$dir/.ninja_log" |
    sort -rn | head -10
  awk -F'\t' '!/^#/ { t += $2 - $1 } END { printf "   %d CPU-s in all steps\n", t / 1000 }' "$dir/.ninja_log"
done
if ((rc)); then
  cp "$log" "$src/../ci-budget-failed.log"
  echo "failed: log kept in $src/../ci-budget-failed.log"
fi
exit $rc
