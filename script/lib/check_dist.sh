#!/usr/bin/env bash
# Checks what script/package wrote: the seven files and nothing else, each zip holding exactly
# its expected files, the programs in them shippable, stripped and tied to the symbol files of
# the symbols zip, the installers versioned, and SHA256SUMS matching.
#   script/lib/check_dist.sh DIST-FOLDER
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: script/lib/check_dist.sh DIST-FOLDER" >&2; exit 2; }
DIST=$(realpath "$1")
VERSION=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
NAME="rt-demos-$VERSION"
WORK="$ROOT/build/dist-check"
source "$ROOT/script/lib/unzip.sh"
# One sort order whatever the locale (C.UTF-8 sorts as C does, and reads non-ASCII paths).
export LC_ALL=C.UTF-8
CHECK=(/usr/bin/python3 "$ROOT/script/lib/check_exe.py" --version "$VERSION")

FAILED=0
fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}
pass() { echo "ok: $*"; }

listing() { (cd "$1" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' '); }

expect_files() {
  local what=$1 folder=$2 expected=$3 actual
  actual=$(listing "$folder")
  [ "$actual" = "$expected" ] && pass "$what: $actual" ||
    fail "$what holds: $actual"$'\n'"  expected: $expected"
}

expect_files "dist/" "$DIST" "SHA256SUMS $NAME-symbols.zip $NAME-win32-setup.exe $NAME-win32.zip $NAME-win64-setup.exe $NAME-win64.zip "
(cd "$DIST" && sha256sum --quiet -c SHA256SUMS) && pass "SHA256SUMS match" || fail "SHA256SUMS do not match"

rm -rf "$WORK"
mkdir -p "$WORK"
for zip in "$NAME-win32" "$NAME-win64" "$NAME-symbols"; do
  unzip_into "$WORK" "$DIST/$zip.zip" || fail "$zip.zip does not unpack"
done
# The programs' and the two uninstallers', which only the installers hold (the install tests
# check the installed ones against these).
expect_files "$NAME-symbols.zip" "$WORK/$NAME-symbols" \
  "win32/Uninstall-machine.exe.debug win32/Uninstall-user.exe.debug win32/dirwatch.exe.debug win32/racetest.exe.debug win64/Uninstall-machine.exe.debug win64/Uninstall-user.exe.debug win64/dirwatch.exe.debug win64/racetest.exe.debug "
for arch in win32 win64; do
  top="$WORK/$NAME-$arch"
  expect_files "$NAME-$arch.zip" "$top" "LICENSE.txt README.txt dirwatch.exe racetest.exe "
  "${CHECK[@]}" --stripped --symbols "$WORK/$NAME-symbols/$arch" "$top/racetest.exe" "$top/dirwatch.exe" &&
    pass "$arch programs: shippable, hardened, stripped, tied to their symbol files" ||
    fail "$arch programs do not pass the program check"
  grep -q $'\r$' "$top/README.txt" && pass "$arch README.txt has Windows line ends" ||
    fail "$arch README.txt has bare line feeds"
  grep -q "MIT License" "$top/LICENSE.txt" || fail "$arch LICENSE.txt is not the MIT licence"
done

# The installers carry the version too, for Explorer's properties and the download page.
for arch in win32 win64; do
  version=$(/usr/bin/python3 -c 'import pefile, sys
pe = pefile.PE(sys.argv[1])
print({k.decode(): v.decode() for info in pe.FileInfo for block in info
       for table in getattr(block, "StringTable", []) for k, v in table.entries.items()}
      .get("ProductVersion", ""))' "$DIST/$NAME-$arch-setup.exe")
  [ "$version" = "$VERSION" ] && pass "$arch installer ProductVersion $version" ||
    fail "$arch installer ProductVersion is '$version'"
done
rm -rf "$WORK"
exit "$FAILED"
