#!/usr/bin/env bash
# Builds the Windows installer, the 32-bit QuendaZorvelSetup.exe, with
# mingw-w64.
#
# A release, from any product tree:
#   tools/build-windows.sh [--product TREE] [--version X.Y.Z] \
#       [--sign-pkcs12 FILE | --sign-cert FILE --sign-key FILE] [--timestamp URL] \
#       [--release] OUT [cmake options...]
# builds the programs that run during the build (packer, resource compiler,
# and the demo tree's writer when no TREE is given) for Linux in
# OUT/host-tools, then the installer alone in OUT/win32, and puts the
# finished OUT/QuendaZorvelSetup.exe (signed when a certificate is given)
# and its symbols OUT/QuendaZorvelSetup.exe.debug beside each other. TREE
# defaults to the demo product, the version to the date of the last commit
# (YYYY.M.D; docs/platform.md).
# A key's password (or the PKCS#12 file's) comes from QZ_SIGN_PASSWORD; the
# time-stamp server, when given, dates the signature.
#
# The developers' build, the test command's (no release option):
#   tools/build-windows.sh [DIR [cmake options...]]
# builds DIR/win32 (default build/windows/win32) with the test suites that
# tests/wine runs under Wine, its build-time programs from DIR/host-tools or
# from the Linux build folder named by QZ_HOST_TOOLS.
#
# Either way the last two lines printed are the paths of the installer and of
# its symbols.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}
fail() {
  echo "build-windows.sh: $*" >&2
  exit 1
}

release=0 product="" version="" sign=()
while [ $# -gt 0 ]; do
  case $1 in
    --release) release=1 ;;
    --product) [ $# -ge 2 ] || usage; product=$2; release=1; shift ;;
    --version) [ $# -ge 2 ] || usage; version=$2; release=1; shift ;;
    --sign-pkcs12) [ $# -ge 2 ] || usage; sign+=(--pkcs12 "$2"); release=1; shift ;;
    --sign-cert) [ $# -ge 2 ] || usage; sign+=(--cert "$2"); release=1; shift ;;
    --sign-key) [ $# -ge 2 ] || usage; sign+=(--key "$2"); release=1; shift ;;
    --timestamp) [ $# -ge 2 ] || usage; sign+=(--timestamp "$2"); release=1; shift ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) break ;;
  esac
  shift
done

# What a release is given is checked before anything is built.
if [ $release = 1 ]; then
  [ $# -ge 1 ] || usage
  if [ -n "$product" ]; then
    [ -d "$product" ] || fail "no product tree at $product"
    product=$(cd "$product" && pwd)
  fi
  if [ -n "$version" ] && ! problem=$(cmake -DQZ_CHECK_VERSION="$version" -P "$src/cmake/version.cmake" 2>&1); then
    fail "$(echo "$problem" | sed '/^CMake Error/d' | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')"
  fi
  pkcs12=0 cert=0 key=0 timestamp=0
  for ((i = 0; i < ${#sign[@]}; i += 2)); do
    case ${sign[i]} in
      --pkcs12) pkcs12=$((pkcs12 + 1)) ;;
      --cert) cert=$((cert + 1)) ;;
      --key) key=$((key + 1)) ;;
      --timestamp) timestamp=$((timestamp + 1)) ;;
    esac
    [ "${sign[i]}" = --timestamp ] || [ -r "${sign[i + 1]}" ] || fail "cannot read ${sign[i + 1]}"
  done
  if [ $((pkcs12 + cert + key + timestamp)) -gt 0 ] &&
     ! { [ $pkcs12 = 1 ] && [ $cert = 0 ] && [ $key = 0 ]; } &&
     ! { [ $pkcs12 = 0 ] && [ $cert = 1 ] && [ $key = 1 ]; }; then
    fail "signing takes one certificate: --sign-pkcs12 FILE, or --sign-cert FILE with --sign-key FILE"
  fi
  [ $timestamp -le 1 ] || fail "--timestamp names one server"
fi

bash "$src/tools/install-packages.sh" windows
dir=${1:-$src/build/windows}
[ $# -gt 0 ] && shift
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

# The programs that run during the build, for Linux.
tools_needed="qzpack qzrc"
[ $release = 1 ] && [ -n "$product" ] || tools_needed+=" qzdemotree"
if [ -n "${QZ_HOST_TOOLS:-}" ]; then
  tools=$(cd "$QZ_HOST_TOOLS" && pwd)
  cmake --build "$tools" --target $tools_needed
else
  tools=$dir/host-tools
  QZ_TARGETS=$tools_needed bash "$src/tools/build.sh" "$tools" -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF
fi

windows=(-DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-i686.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DQZ_HOST_TOOLS="$tools")
if [ $release = 0 ]; then
  bash "$src/tools/build.sh" "$dir/win32" "${windows[@]}" "$@"
  echo "$dir/win32/app/QuendaZorvelSetup.exe"
  echo "$dir/win32/app/QuendaZorvelSetup.exe.debug"
  exit 0
fi

# A release: the installer alone, every release setting given anew so that
# none is left from an earlier release in the same folder.
QZ_TARGETS=QuendaZorvelSetup bash "$src/tools/build.sh" "$dir/win32" "${windows[@]}" -DQZ_BUILD_TESTS=OFF \
  -DQZ_PRODUCT_DIR="$product" -DQZ_VERSION="$version" "$@"
built=$dir/win32/app/QuendaZorvelSetup.exe
exe=$dir/QuendaZorvelSetup.exe
rm -f "$exe" "$exe.debug"
cp "$built.debug" "$exe.debug"
if [ ${#sign[@]} -gt 0 ]; then
  bash "$src/tools/sign-windows.sh" "${sign[@]}" "$built" "$exe"
else
  cp "$built" "$exe"
  echo "build-windows.sh: not signed (no --sign-pkcs12 or --sign-cert and --sign-key given)" >&2
fi
echo "$exe"
echo "$exe.debug"
