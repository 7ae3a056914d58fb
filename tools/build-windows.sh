#!/usr/bin/env bash
# Builds the Windows installer: tools/build-windows.sh [DIR [cmake options...]]
# DIR (default build/windows) gets the 32-bit QuendaZorvelSetup.exe, made with
# mingw-w64; the programs that run during its build (packer, demo tree,
# resource compiler) come from a Linux build in DIR/host-tools, or from the
# Linux build folder named by QZ_HOST_TOOLS. Options such as
# -DQZ_PRODUCT_DIR=... go to the Windows build.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$src/build/windows}
[ $# -gt 0 ] && shift
bash "$src/tools/install-packages.sh" windows
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if [ -n "${QZ_HOST_TOOLS:-}" ]; then
  tools=$(cd "$QZ_HOST_TOOLS" && pwd)
  cmake --build "$tools" --target qzpack qzdemotree qzrc
else
  tools=$dir/host-tools
  QZ_TARGETS="qzpack qzdemotree qzrc" bash "$src/tools/build.sh" "$tools" -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF
fi
bash "$src/tools/build.sh" "$dir/win32" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQZ_HOST_TOOLS="$tools" "$@"
echo "$dir/win32/app/QuendaZorvelSetup.exe"
