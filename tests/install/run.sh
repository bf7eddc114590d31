#!/usr/bin/env bash
# Installs the packaged installers as a Windows user would and takes them away again, each in a
# fresh Wine prefix of its own under build/install-tests (never the project's test prefix):
#   win32-on-win64  the 32-bit installer on 64-bit Windows: installed, installed again over
#                   itself (an upgrade), the installed programs driven, uninstalled (a file in
#                   c:\mydownloads keeps it); then once more into a folder given with /D=
#   win64           the 64-bit installer: installed, programs driven, uninstalled, and the
#                   c:\mydownloads it made removed again once empty
#   win32-only      a pure 32-bit Windows: the 64-bit installer refuses, silently and with its
#                   box, and installs nothing; the 32-bit one installs into Program Files, and
#                   a c:\mydownloads that was there before stays
# After each uninstall the prefix's files and registry keys are those from before the install.
#   tests/install/run.sh DIST-FOLDER TOUR-EXE
# DISPLAY must be set. Exits non-zero when a check failed.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/script/lib/wine.sh"

[ $# -eq 2 ] || { echo "usage: tests/install/run.sh DIST-FOLDER TOUR-EXE" >&2; exit 2; }
DIST=$(realpath "$1")
TOUR=$(realpath "$2")
[ -n "${DISPLAY:-}" ] || { echo "tests/install/run.sh: DISPLAY must be set" >&2; exit 2; }
VERSION=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
SETUP32="$DIST/rt-demos-$VERSION-win32-setup.exe"
SETUP64="$DIST/rt-demos-$VERSION-win64-setup.exe"
WORK="$ROOT/build/install-tests"
# One sort order whatever the locale.
export LC_ALL=C
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\rt demos'
START_MENU='ProgramData/Microsoft/Windows/Start Menu/Programs/rt demos'

FAILED=0
fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}
pass() { echo "ok: $*"; }

# A program under Wine (through the project's wrapper, which retries Wine's own start
# failures) that waits for every process it started, so the registry is written back and an
# uninstaller, which runs on from a copy of itself, has finished.
wine_wait() {
  local rc=0
  "$ROOT/script/lib/wine-run" "$@" </dev/null || rc=$?
  wineserver -w
  return "$rc"
}

# What an install could leave behind: the files outside Windows' own folder and the registry
# keys. c:\mydownloads is checked on its own. Left out: the user's Temp folder, where the
# uninstaller runs from a copy of itself that Windows removes later, as it does on Windows, and
# the keys Wine itself changes while it runs.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -path ./mydownloads -prune \
    -o -path './users/*/Temp' -prune -o -print | sort)
  grep -h '^\[' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" | sed 's/\] [0-9]*$/]/' |
    grep -v -e '^\[Software\\\\Wine' -e 'NetworkCards' | sort
}

reg_value() {
  local view=$1 name=$2
  wine reg query "$KEY" /v "$name" ${view:+"$view"} 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$name *REG_[A-Z_]* *//p"
}

# check_installed <Windows folder> <registry view flag or empty>
check_installed() {
  local dir=$1 view=$2 linux files links value
  linux=$(winepath -u "$dir" 2>/dev/null)
  files=$(ls "$linux" 2>/dev/null | tr '\n' ' ' || true)
  [ "$files" = "LICENSE.txt README.txt Uninstall.exe dirwatch.exe racetest.exe " ] &&
    pass "files in $dir" || fail "files in $dir: $files"
  links=$(ls "$WINEPREFIX/drive_c/$START_MENU" 2>/dev/null | tr '\n' ' ' || true)
  [ "$links" = "README.lnk dirwatch.lnk racetest.lnk " ] &&
    pass "Start-menu folder rt demos: $links" || fail "Start-menu folder rt demos: $links"
  for link in racetest:racetest.exe dirwatch:dirwatch.exe README:README.txt; do
    grep -qaF "$dir\\${link#*:}" "$WINEPREFIX/drive_c/$START_MENU/${link%%:*}.lnk" 2>/dev/null ||
      fail "shortcut ${link%%:*}.lnk does not point at $dir\\${link#*:}"
  done
  for pair in "DisplayName=rt demos" "DisplayVersion=$VERSION" "Publisher=rt demos" \
    "DisplayIcon=$dir\\racetest.exe" "InstallLocation=$dir" \
    "UninstallString=\"$dir\\Uninstall.exe\""; do
    value=$(reg_value "$view" "${pair%%=*}")
    [ "$value" = "${pair#*=}" ] || fail "uninstall entry ${pair%%=*} is '$value', not '${pair#*=}'"
  done
  value=$(reg_value "$view" EstimatedSize)
  [ -n "$value" ] && [ $((value)) -gt 100 ] || fail "uninstall entry EstimatedSize is '$value'"
  pass "uninstall entry, EstimatedSize $((value)) KB"
}

check_removed() {
  local dir=$1 view=$2 before=$3
  [ ! -e "$(winepath -u "$dir" 2>/dev/null)" ] || fail "$dir is still there"
  [ ! -e "$WINEPREFIX/drive_c/$START_MENU" ] || fail "the Start-menu folder is still there"
  ! wine reg query "$KEY" ${view:+"$view"} >/dev/null 2>&1 || fail "the uninstall entry is still there"
  local diff
  diff=$(diff <(printf '%s\n' "$before") <(snapshot)) &&
    pass "uninstalled: files and registry keys as before the install" ||
    fail "the uninstall left a difference to before the install:"$'\n'"$diff"
}

# The installed programs on their main paths, driven by the tour from outside.
drive_programs() {
  local dir=$1 program out rc
  for program in racetest dirwatch; do
    rc=0
    out=$(wine_wait "$TOUR" "$program" "Z:$WORK/screens" "$dir\\$program.exe" 2>&1) || rc=$?
    [ "$rc" -eq 0 ] && pass "installed $program.exe: its main path" ||
      fail "installed $program.exe (tour exit code $rc):"$'\n'"$out"
  done
}

mydownloads() { printf '%s\n' "$WINEPREFIX/drive_c/mydownloads"; }

case_win32_on_win64() {
  local dir='C:\Program Files (x86)\rt demos' custom='C:\rt demos' before
  wine_prefix_fresh win64
  before=$(snapshot)
  wine_wait "$SETUP32" /S || fail "win32 setup /S exit code $?"
  check_installed "$dir" /reg:32
  [ "$(reg_value /reg:32 CreatedMyDownloads)" = 0x1 ] && [ -d "$(mydownloads)" ] ||
    fail "c:\\mydownloads was not made, or not marked as made by the installer"
  wine_wait "$SETUP32" /S || fail "win32 setup /S over an installed copy: exit code $?"
  check_installed "$dir" /reg:32
  [ "$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /reg:32 2>/dev/null |
    grep -c 'rt demos')" = 1 ] && pass "upgrade in place: one uninstall entry" ||
    fail "installing twice made more than one uninstall entry"
  drive_programs "$dir"
  wine_wait "$dir\\Uninstall.exe" /S || fail "uninstall exit code $?"
  check_removed "$dir" /reg:32 "$before"
  [ -f "$(mydownloads)/tour.txt" ] && pass "c:\\mydownloads, holding a file, kept" ||
    fail "c:\\mydownloads and the file in it were removed"

  # /D= takes the rest of the command line, unquoted, as a user types it; one argument with a
  # space would reach the installer quoted, so each word goes as an argument of its own.
  local words
  read -r -a words <<<"/D=$custom"
  wine_wait "$SETUP32" /S "${words[@]}" || fail "win32 setup /S /D= exit code $?"
  check_installed "$custom" /reg:32
  wine_wait "$custom\\Uninstall.exe" /S || fail "uninstall exit code $?"
  check_removed "$custom" /reg:32 "$before"
}

case_win64() {
  local dir='C:\Program Files\rt demos' before
  wine_prefix_fresh win64
  before=$(snapshot)
  wine_wait "$SETUP64" /S || fail "win64 setup /S exit code $?"
  check_installed "$dir" /reg:64
  [ -z "$(reg_value /reg:32 DisplayName)" ] || fail "the 64-bit installer wrote to the 32-bit registry"
  drive_programs "$dir"
  rm -f "$(mydownloads)/tour.txt"
  wine_wait "$dir\\Uninstall.exe" /S || fail "uninstall exit code $?"
  check_removed "$dir" /reg:64 "$before"
  [ ! -e "$(mydownloads)" ] && pass "c:\\mydownloads, made by the installer and empty, removed" ||
    fail "c:\\mydownloads, made by the installer and empty, is still there"
}

case_win32_only() {
  local dir='C:\Program Files\rt demos' before rc=0 out
  wine_prefix_fresh win32
  before=$(snapshot)
  wine_wait "$SETUP64" /S || rc=$?
  [ "$rc" -eq 2 ] && pass "win64 setup /S refuses on 32-bit Windows (exit code 2)" ||
    fail "win64 setup /S on 32-bit Windows: exit code $rc, not 2"
  rc=0
  out=$(wine_wait "$TOUR" installer-refused "Z:$WORK/screens" "Z:$SETUP64" 2>&1) || rc=$?
  [ "$rc" -eq 0 ] && pass "win64 setup shows why it refuses" || fail "win64 setup's refusal:"$'\n'"$out"
  diff <(printf '%s\n' "$before") <(snapshot) >/dev/null && [ ! -e "$(mydownloads)" ] &&
    pass "the refused installer left nothing" || fail "the refused installer changed the prefix"

  # A user's own c:\mydownloads, there before the install.
  mkdir -p "$(mydownloads)"
  wine_wait "$SETUP32" /S || fail "win32 setup /S exit code $?"
  [ ! -e "$WINEPREFIX/drive_c/Program Files (x86)" ] || fail "a Program Files (x86) appeared"
  check_installed "$dir" ""
  [ -z "$(reg_value "" CreatedMyDownloads)" ] || fail "c:\\mydownloads was there already, yet marked as made"
  drive_programs "$dir"
  rm -f "$(mydownloads)/tour.txt"
  wine_wait "$dir\\Uninstall.exe" /S || fail "uninstall exit code $?"
  check_removed "$dir" "" "$before"
  [ -d "$(mydownloads)" ] && pass "c:\\mydownloads, there before the install, kept" ||
    fail "c:\\mydownloads, there before the install, was removed"
}

# The three prefixes are independent (a wineserver each), so the cases run side by side.
mkdir -p "$WORK/screens"
pids=()
for name in win32-on-win64 win64 win32-only; do
  (
    export WINEPREFIX="$WORK/$name"
    # A command that fails outside a check ends the case; say where, or it would look passed.
    set -E
    trap 'echo "FAIL: the case stopped at line $LINENO: $BASH_COMMAND" >&2' ERR
    "case_${name//-/_}"
    exit "$FAILED"
  ) >"$WORK/$name.log" 2>&1 &
  pids+=($!)
done
i=0
for name in win32-on-win64 win64 win32-only; do
  rc=0
  wait "${pids[$i]}" || rc=$?
  i=$((i + 1))
  echo "== $name"
  sed 's/^/  /' "$WORK/$name.log"
  [ "$rc" -eq 0 ] || FAILED=1
done
# The prefixes are of no further use and take 1.3 GB each.
for name in win32-on-win64 win64 win32-only; do
  WINEPREFIX="$WORK/$name" wineserver -k >/dev/null 2>&1 || true
  rm -rf "${WORK:?}/$name"
done
exit "$FAILED"
