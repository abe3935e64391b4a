#!/usr/bin/env bash
# Configures and builds into build/ (or $1) with Ninja and ccache; extra args go to cmake.
# With --configure-only (right after the folder) it only configures; with no
# cmake arguments on a configured folder it only builds.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
configure=1 build=1
if [[ "${1:-}" == --configure-only ]]; then build=0; shift; fi
if (($# == 0)) && [[ -f "$dir/build.ninja" ]]; then configure=0; fi
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
# Precompiled headers are uncacheable without this sloppiness, and a clone in
# another folder hits the same entries only with paths relative to its root.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if ((configure)); then cmake -S . -B "$dir" -G Ninja "$@" >/dev/null; fi
if ((build)); then cmake --build "$dir" -j "$(nproc)"; fi
