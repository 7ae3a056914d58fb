#!/usr/bin/env bash
# Configures and builds one build folder: tools/build.sh DIR [cmake options...]
# QZ_TARGETS (space-separated) limits the build to those targets.
set -euo pipefail
dir=$1
shift
src=$(cd "$(dirname "$0")/.." && pwd)
# The compiler cache takes paths below the sources as relative to the build
# folder, so that a second build folder as deep as the first (a release
# beside the developers' build) finds what the first one compiled.
launcher=()
command -v ccache >/dev/null &&
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER="env;CCACHE_BASEDIR=$src;ccache"
            -DCMAKE_CXX_COMPILER_LAUNCHER="env;CCACHE_BASEDIR=$src;ccache")
cmake -S "$src" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
targets=()
for t in ${QZ_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" "${targets[@]}"
