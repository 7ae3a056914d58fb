#!/usr/bin/env bash
# Signs a Windows program (Authenticode, SHA-256) with osslsigncode:
#   tools/sign-windows.sh (--pkcs12 FILE | --cert FILE --key FILE) [--timestamp URL] IN OUT
# The certificate and key come as a PKCS#12 file or as a PEM pair (the
# certificate file may hold the chain after it). The password of the key or
# of the PKCS#12 file, if it has one, comes from QZ_SIGN_PASSWORD, never
# from the command line, where other users could read it. A time-stamp
# server (RFC 3161) dates the signature so that it outlives the certificate.
set -euo pipefail

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

signer=() timestamp=()
while [ $# -gt 2 ]; do
  case $1 in
    --pkcs12) signer+=(-pkcs12 "$2") ;;
    --cert) signer+=(-certs "$2") ;;
    --key) signer+=(-key "$2") ;;
    --timestamp) timestamp=(-ts "$2") ;;
    *) usage ;;
  esac
  shift 2
done
[ $# -eq 2 ] && [ ${#signer[@]} -gt 0 ] || usage
in=$1 out=$2

command -v osslsigncode >/dev/null || {
  echo "sign-windows.sh: osslsigncode is not installed (tools/install-packages.sh windows)" >&2
  exit 1
}
password=()
# Read by osslsigncode from a pipe that only this process holds.
[ -n "${QZ_SIGN_PASSWORD:-}" ] && password=(-readpass /dev/stdin)
rm -f "$out"
printf '%s' "${QZ_SIGN_PASSWORD:-}" |
  osslsigncode sign "${signer[@]}" "${password[@]}" -h sha256 -n "Quenda Zorvel Installer" \
    "${timestamp[@]}" -in "$in" -out "$out" >/dev/null || {
  rm -f "$out"
  echo "sign-windows.sh: osslsigncode could not sign $in" >&2
  exit 1
}
echo "signed $out"
