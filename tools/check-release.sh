#!/usr/bin/env bash
# Checks the release command as the test command runs it:
#   tools/check-release.sh WINDOWS_BUILD OUT
# builds a release of the product tree that the developers' Windows build
# (WINDOWS_BUILD, e.g. build/windows/win32) packed, into OUT, a folder as
# deep as WINDOWS_BUILD's parent so that the compiler cache serves the
# second build; signs it with a throw-away code-signing certificate made on
# the spot (PKCS#12; the PEM pair signs a copy); and checks
#   - that the release's installer and symbols are those of the developers'
#     build byte for byte: the same commit and tree, built again in another
#     folder at another time, gives the same program;
#   - that osslsigncode verifies both signatures against that certificate.
# The signed installer is left as OUT/QuendaZorvelSetup.exe for the Wine
# tests (QZ_SIGNED_SETUP) to install.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
developers=$(cd "$1" && pwd)
out=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QZ_SIGN_PASSWORD=$(head -c 24 /dev/urandom | base64)
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=Quenda Zorvel test signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$work/key.pem" -out "$work/cert.pem" -passout env:QZ_SIGN_PASSWORD 2>/dev/null
openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -passin env:QZ_SIGN_PASSWORD \
  -passout env:QZ_SIGN_PASSWORD -out "$work/signer.p12"

# The release command itself, as a release engineer runs it.
bash "$src/tools/build-windows.sh" --product "$developers/demo-product" --sign-pkcs12 "$work/signer.p12" "$out" |
  tee "$work/release.log"
release=$(cd "$out" && pwd)
[ "$(tail -n 2 "$work/release.log")" = "$release/QuendaZorvelSetup.exe
$release/QuendaZorvelSetup.exe.debug" ] || { echo "check-release.sh: the release command printed other paths" >&2; exit 1; }

status=0
for file in QuendaZorvelSetup.exe QuendaZorvelSetup.exe.debug; do
  if cmp "$developers/app/$file" "$release/win32/app/$file"; then
    echo "reproducible: $file of two builds in two folders are the same"
  else
    echo "check-release.sh: $file differs between $developers/app and $release/win32/app" >&2
    status=1
  fi
done
cmp "$release/win32/app/QuendaZorvelSetup.exe.debug" "$release/QuendaZorvelSetup.exe.debug"

bash "$src/tools/sign-windows.sh" --cert "$work/cert.pem" --key "$work/key.pem" \
  "$release/win32/app/QuendaZorvelSetup.exe" "$work/pem-signed.exe"
for signed in "$release/QuendaZorvelSetup.exe" "$work/pem-signed.exe"; do
  if osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" >"$work/verify.log" 2>&1 &&
     grep -q "^Signature verification: ok" "$work/verify.log"; then
    echo "signed and verified: $signed"
  else
    cat "$work/verify.log" >&2
    echo "check-release.sh: osslsigncode cannot verify $signed" >&2
    status=1
  fi
done
exit $status
