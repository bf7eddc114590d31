#!/usr/bin/env bash
# script/package --sign with a throwaway self-signed certificate: every program in both zips,
# both installers, and the uninstallers each installer writes (installed silently into a fresh
# Wine prefix, for all users and for the user) carry a signature that verifies against it, and
# the unsigned release in dist/ carries none.
#   script/lib/sign_test.sh UNSIGNED-DIST-FOLDER
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/script/lib/wine.sh"
source "$ROOT/script/lib/unzip.sh"
[ $# -eq 1 ] || { echo "usage: script/lib/sign_test.sh UNSIGNED-DIST-FOLDER" >&2; exit 2; }
UNSIGNED=$(realpath "$1")
WORK="$ROOT/build/sign-test"
rm -rf "$WORK"
mkdir -p "$WORK/unpacked"

FAILED=0
fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}

export RT_SIGN_PASSWORD="throwaway"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=rt demos test signer" \
  -keyout "$WORK/key.pem" -out "$WORK/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$WORK/key.pem" -in "$WORK/cert.pem" \
  -passout "pass:$RT_SIGN_PASSWORD" -out "$WORK/signer.pfx"

"$ROOT/script/package" --sign "$WORK/signer.pfx" --out "$WORK/dist" >"$WORK/package.log" 2>&1 ||
  { cat "$WORK/package.log" >&2; exit 1; }

for zip in "$WORK"/dist/*-win32.zip "$WORK"/dist/*-win64.zip; do
  unzip_into "$WORK/unpacked" "$zip" || exit 1
done
signed=0
while IFS= read -r -d '' exe; do
  if osslsigncode verify -CAfile "$WORK/cert.pem" -in "$exe" >"$WORK/verify.log" 2>&1; then
    signed=$((signed + 1))
  else
    fail "$exe: the signature does not verify"
    sed 's/^/  /' "$WORK/verify.log" >&2
  fi
done < <(find "$WORK/unpacked" "$WORK/dist" -name '*.exe' -print0)

# The uninstallers are signed with the programs before CPack packs them; the installer writes
# the one of its scope at install time. Both builds installed, each for all users and for the
# user.
export WINEPREFIX="$WORK/prefix"
wine_prefix_fresh win64
for arch in win32 win64; do
  "$ROOT/script/lib/wine-run" "$(echo "$WORK"/dist/*-$arch-setup.exe)" /S </dev/null
  "$ROOT/script/lib/wine-run" "$(echo "$WORK"/dist/*-$arch-setup.exe)" /S /CurrentUser </dev/null
done
wineserver -w
local_app="users/$(cd "$WINEPREFIX/drive_c/users" && ls | grep -v '^Public$' | head -1)/AppData/Local"
installed=(
  "Program Files (x86)/rt demos/Uninstall.exe" "Program Files (x86)/rt demos/racetest.exe"
  "$local_app/Programs/rt demos/Uninstall.exe"
  "Program Files/rt demos (64-bit)/Uninstall.exe" "Program Files/rt demos (64-bit)/racetest.exe"
  "$local_app/Programs/rt demos (64-bit)/Uninstall.exe"
)
for exe in "${installed[@]}"; do
  if osslsigncode verify -CAfile "$WORK/cert.pem" -in "$WINEPREFIX/drive_c/$exe" \
    >"$WORK/verify.log" 2>&1; then
    signed=$((signed + 1))
  else
    fail "the installed $exe: the signature does not verify"
    sed 's/^/  /' "$WORK/verify.log" >&2
  fi
done
wineserver -k >/dev/null 2>&1 || true
[ "$signed" -eq 12 ] ||
  fail "$signed signed exes verified, not 12 (four programs, two installers, and of each build a program and the uninstallers installed for all users and for the user)"
echo "ok: $signed signed exes verify against the test certificate"

# Without --sign nothing is signed: the exes have no certificate table at all.
while IFS= read -r -d '' file; do
  if /usr/bin/python3 -c 'import pefile, sys
pe = pefile.PE(sys.argv[1], fast_load=True)
sys.exit(0 if pe.OPTIONAL_HEADER.DATA_DIRECTORY[4].Size else 1)' "$file"; then
    fail "$file in the unsigned release is signed"
  fi
done < <(find "$UNSIGNED" -name '*-setup.exe' -print0)
mkdir -p "$WORK/unsigned"
for zip in "$UNSIGNED"/*-win32.zip "$UNSIGNED"/*-win64.zip; do
  unzip_into "$WORK/unsigned" "$zip" || exit 1
done
while IFS= read -r -d '' file; do
  if osslsigncode verify -in "$file" >/dev/null 2>&1; then fail "$file in the unsigned release is signed"; fi
done < <(find "$WORK/unsigned" -name '*.exe' -print0)
[ "$FAILED" -ne 0 ] || echo "ok: the unsigned release carries no signature"
rm -rf "$WORK"
exit "$FAILED"
