#!/usr/bin/env bash
# script/package replaces its output folder whole, so it refuses one that holds anything but a
# release, before it builds anything, and leaves the folder as it was.
#   tests/script/package_out_test.sh
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Each case: a name, and how to make the folder that --out is given.
mkdir -p "$work/notes" "$work/nested/rt-demos-1.0.0-win32.zip" "$work/beside"
echo mine >"$work/notes/notes.txt"
echo release >"$work/notes/rt-demos-1.0.0-win32.zip"
echo mine >"$work/nested/rt-demos-1.0.0-win32.zip/kept.txt"
echo mine >"$work/a-file"
echo release >"$work/beside/SHA256SUMS"
echo mine >"$work/beside/.hidden"
for out in notes nested a-file beside; do
  before=$(cd "$work" && find "$out" -exec stat -c '%n %s %Y' {} + | sort)
  said=$(timeout 20 "$ROOT/script/package" --out "$work/$out" 2>&1)
  rc=$?
  [ "$rc" -eq 1 ] || fail "$out: exit code $rc, not 1: $said"
  [[ "$said" == *"give a new or empty one"* ]] || fail "$out: it said: $said"
  after=$(cd "$work" && find "$out" -exec stat -c '%n %s %Y' {} + | sort)
  [ "$before" = "$after" ] || fail "$out: the folder changed"
done
echo "script/package refused every folder that is not a release, and changed none"
