#!/usr/bin/env bash
# Installs the Debian packages that building and testing need (Debian 12, as
# root): tools/install-packages.sh [windows]. With "windows" also mingw-w64
# for the Windows build, Wine (32- and 64-bit) to run it, the signing tools,
# and the account qzwine that the tests run Wine as.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  zlib1g-dev libdeflate-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libxcb1-dev xvfb liblnk-utils fonts-dejavu-core
)
# Wine comes with what it recommends (its fonts and the libraries of its
# window system), as it is meant to run. osslsigncode signs a release;
# openssl makes the test command's throw-away signing certificate.
windows_packages=(g++-mingw-w64-i686-posix libz-mingw-w64-dev googletest wine wine64 wine32:i386 osslsigncode openssl)

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# Root may write any file, so Wine run as root lets programs write files
# marked read-only; the tests run Wine as this account instead.
if [ "${1:-}" = windows ] && [ "$(id -u)" = 0 ] && ! id qzwine >/dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin qzwine
fi

basic=($(missing "${packages[@]}"))
windows=()
[ "${1:-}" = windows ] && windows=($(missing "${windows_packages[@]}"))
[ ${#basic[@]} -eq 0 ] && [ ${#windows[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
# Wine's 32-bit side comes from the i386 architecture.
if [ ${#windows[@]} -gt 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
[ ${#basic[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${basic[@]}"
[ ${#windows[@]} -eq 0 ] || apt-get install -y -qq "${windows[@]}"
