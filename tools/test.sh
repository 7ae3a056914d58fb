#!/usr/bin/env bash
# Builds and runs every test: a normal build; the Windows build under Wine;
# one with AddressSanitizer and UndefinedBehaviorSanitizer; the threaded
# tests under ThreadSanitizer; the fuzz targets.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/tools/install-packages.sh" windows
# Wine runs as the unprivileged account qzwine (tools/install-packages.sh):
# it reads the Windows build's programs, the demo tree and the fuzz corpora
# below this folder, whatever folder the checkout is in.
umask 022
if [ "$(id -u)" = 0 ]; then
  dir=$src
  while [ "$dir" != / ]; do
    [ -n "$(find "$dir" -maxdepth 0 -perm -o+x)" ] || chmod o+x "$dir"
    dir=$(dirname "$dir")
  done
  chmod -R o+rX "$src/tests/fuzz/corpus"
fi
export QZ_UI=console QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

bash "$src/tools/build.sh" "$src/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$src/build/test" && ctest -LE wine --output-on-failure -j "$jobs")

# The Windows build (mingw-w64, its build-time programs from the normal
# build); a signed release of its product built again from a second folder
# with the release command, which must give the same program; both
# installing under Wine and checked from the Linux side.
QZ_HOST_TOOLS="$src/build/test" bash "$src/tools/build-windows.sh" "$src/build/windows"
bash "$src/tools/check-release.sh" "$src/build/windows/win32" "$src/build/release-check"
(cd "$src/build/test" && QZ_WINDOWS_BUILD="$src/build/windows/win32" \
  QZ_SIGNED_SETUP="$src/build/release-check/QuendaZorvelSetup.exe" ctest -L wine --output-on-failure)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
bash "$src/tools/build.sh" "$src/build/asan" -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON
(cd "$src/build/asan" && ctest -LE wine --output-on-failure -j "$jobs")

# The two threads meet only in the shared install state: the tests that run
# the worker on its own thread, labelled "threads" where their executables
# are defined (tests/engine, tests/app), under ThreadSanitizer.
export TSAN_OPTIONS=halt_on_error=1
QZ_TARGETS="qz_engine_tests qz_memory_tests qz_app_tests" bash "$src/tools/build.sh" "$src/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQZ_TSAN=ON
(cd "$src/build/tsan" && ctest -L threads --no-tests=error --output-on-failure -j "$jobs")

# Every reader of outside bytes under libFuzzer for a bounded time.
bash "$src/tools/fuzz.sh" "${QZ_FUZZ_SECONDS:-30}"
