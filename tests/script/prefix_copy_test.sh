#!/usr/bin/env bash
# Copies of a base prefix (script/lib/wine.sh: wine_prefix_copy, wine_prefix_shared_check) on a
# small stand-in for one, without Wine: the copies share the base's Windows files and nothing
# else, never see each other's writes, and a shared file written in place is found.
#   tests/script/prefix_copy_test.sh
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/script/lib/wine.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
inode() { stat -c %i "$1"; }

# The stand-in: Windows' files, a settings file, the registry, made as wine_prefix_base makes
# a prefix ready.
base="$work/base"
sys="drive_c/windows/system32"
mkdir -p "$base/$sys" "$base/drive_c/Program Files/Common Files" "$base/dosdevices"
for f in kernel32.dll user32.dll cmd.exe l_intl.nls; do echo "$f" >"$base/$sys/$f"; done
echo "shared too" >"$base/drive_c/Program Files/Common Files/with space.dll"
echo "[fonts]" >"$base/drive_c/windows/win.ini"
echo "registry" >"$base/system.reg"
ln -s ../drive_c "$base/dosdevices/c:"
(export WINEPREFIX=$base && wine_prefix_shared_sums >"$base/.rt-shared.sums")
echo made >"$base/.rt-ready"
[ "$(wc -l <"$base/.rt-shared.sums")" -eq 5 ] || fail "the base lists $(wc -l <"$base/.rt-shared.sums") shared files, not 5"

copy() { (export WINEPREFIX=$1 && wine_prefix_copy "$base") || fail "wine_prefix_copy to $1 failed"; }
a="$work/a"
b="$work/b"
copy "$a"
copy "$b"

# Shared: the base's own files. Not shared: settings, registry, marks.
for f in "$sys/kernel32.dll" "$sys/l_intl.nls" "drive_c/Program Files/Common Files/with space.dll"; do
  [ "$(inode "$a/$f")" = "$(inode "$base/$f")" ] || fail "$f is not shared with the base"
done
for f in drive_c/windows/win.ini system.reg .rt-ready; do
  [ "$(inode "$a/$f")" != "$(inode "$base/$f")" ] || fail "$f is shared with the base"
  [ "$(inode "$a/$f")" != "$(inode "$b/$f")" ] || fail "$f is shared between the copies"
done
[ "$(readlink "$a/dosdevices/c:")" = ../drive_c ] || fail "the copy's c: does not lead to its own drive_c"

# What a program in a does to its prefix: settings and registry written, a file added, one
# deleted, one replaced by a new file of the same name.
echo "written by a" >>"$a/drive_c/windows/win.ini"
echo "written by a" >>"$a/system.reg"
echo new >"$a/$sys/added.dll"
rm "$a/$sys/cmd.exe"
echo "replaced by a" >"$a/$sys/user32.dll.new" && mv "$a/$sys/user32.dll.new" "$a/$sys/user32.dll"
for other in "$b" "$base"; do
  ! grep -q "written by a" "$other/drive_c/windows/win.ini" "$other/system.reg" || fail "$other sees a's settings"
  [ ! -e "$other/$sys/added.dll" ] || fail "$other sees the file a added"
  [ -f "$other/$sys/cmd.exe" ] || fail "$other lost the file a deleted"
  [ "$(cat "$other/$sys/user32.dll")" = user32.dll ] || fail "$other sees the file a replaced"
done
wine_prefix_shared_check "$base" >/dev/null || fail "the check found a change where a changed only its own folder"

# A copy of this making of the base is kept as it is; a new making replaces it.
copy "$a"
[ -f "$a/$sys/added.dll" ] || fail "a copy of the same making was made again"
rm -f "$base/.rt-ready" && echo made >"$base/.rt-ready"
touch -d '1 minute ago' "$base/.rt-ready"
copy "$a"
[ ! -e "$a/$sys/added.dll" ] || fail "a copy of an earlier making of the base was kept"

# A shared file written in place reaches every prefix: the check names it and takes the base's
# ready mark, so that everything is made anew.
echo "written in place" >>"$b/$sys/kernel32.dll"
out=$(wine_prefix_shared_check "$base" 2>&1) && fail "a shared file written in place went unnoticed"
[[ "$out" == *"system32/kernel32.dll: FAILED"* ]] || fail "the check does not name the file: $out"
[ ! -e "$base/.rt-ready" ] || fail "the base is still marked ready"
echo "ok: copies share the base's Windows files and nothing else"
