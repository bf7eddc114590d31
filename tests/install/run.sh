#!/usr/bin/env bash
# Installs the packaged installers as a Windows user would and takes them away again, each case
# in a fresh Wine prefix of its own under build/install-tests (never the project's test prefix):
#   win32-on-win64  the 32-bit installer on 64-bit Windows: installed, installed again over
#                   itself (an upgrade, a read-only exe replaced), the installed programs driven,
#                   uninstalled (a file in c:\mydownloads keeps it); then once more into folders
#                   given with /D=, with spaces and not ASCII
#   win64           the 64-bit installer: installed, programs driven, uninstalled, and the
#                   c:\mydownloads it made removed again once empty
#   win32-only      a pure 32-bit Windows: the 64-bit installer refuses, silently and with its
#                   box, and installs nothing; the 32-bit one installs into Program Files, and
#                   a c:\mydownloads that was there before stays
#   in-use          while the installed dirwatch runs, installing again and uninstalling stop
#                   with exit code 3 and change nothing; once it has ended, both work
#   relocated       an install in a folder of its own is found by a plain reinstall and
#                   upgraded there; /D= elsewhere is refused; a copy of the uninstaller
#                   elsewhere removes nothing; with the install folder deleted by hand, the
#                   entry still uninstalls; a file named c:\mydownloads is not recorded as a
#                   folder made, so a folder put there later stays
#   both-builds     the 32-bit and the 64-bit build side by side, installed in either order and
#                   either uninstalled first: each keeps its own folder, shortcuts and entry
#   per-user        /CurrentUser, and "Only for me" on the installer's page: into the user's own
#                   folders and registry, nothing for all users
# After each complete uninstall the prefix's files and registry keys are those from before the
# install.
#   tests/install/run.sh DIST-FOLDER TOUR-EXE [CASE...]
# DISPLAY must be set. Exits non-zero when a check failed.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/script/lib/wine.sh"

CASES=(win32-on-win64 win64 win32-only in-use relocated both-builds per-user)
[ $# -ge 2 ] || { echo "usage: tests/install/run.sh DIST-FOLDER TOUR-EXE [CASE...]" >&2; exit 2; }
DIST=$(realpath "$1")
TOUR=$(realpath "$2")
shift 2
[ $# -eq 0 ] || CASES=("$@")
[ -n "${DISPLAY:-}" ] || { echo "tests/install/run.sh: DISPLAY must be set" >&2; exit 2; }
VERSION=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
SETUP32="$DIST/rt-demos-$VERSION-win32-setup.exe"
SETUP64="$DIST/rt-demos-$VERSION-win64-setup.exe"
WORK="$ROOT/build/install-tests"
# One sort order whatever the locale; UTF-8, so a folder name that is not ASCII reaches Wine
# as the user typed it.
export LC_ALL=C.UTF-8
UNINSTALL='Software\Microsoft\Windows\CurrentVersion\Uninstall'
PROGRAMS='Microsoft/Windows/Start Menu/Programs'
# The two products: the 32-bit build and the 64-bit one.
P32='rt demos'
P64='rt demos (64-bit)'

FAILED=0
fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}
pass() { echo "ok: $*"; }

# A program under Wine (through the project's wrapper, which retries Wine's own start
# failures) that waits for every process it started, so the registry is written back and an
# uninstaller, which runs on from a copy of itself, has finished. Its exit code is the
# program's. While a program of ours is meant to keep running (SERVER_WAIT=0), only for the
# program itself.
SERVER_WAIT=1
wine_wait() {
  local rc=0
  "$ROOT/script/lib/wine-run" "$@" </dev/null || rc=$?
  [ "$SERVER_WAIT" = 0 ] || wineserver -w
  return "$rc"
}

# Runs the command line and checks its exit code: expect_code CODE WHAT PROGRAM ARGS...
# An argument /D=... or _?=... takes the rest of the line, unquoted, as a user types it; one
# argument with a space would reach the program quoted, so each word goes as an argument.
expect_code() {
  local expected=$1 what=$2 rc=0 args=() arg words
  shift 2
  for arg in "$@"; do
    if [[ "$arg" == /D=* || "$arg" == _\?=* ]]; then
      read -r -a words <<<"$arg"
      args+=("${words[@]}")
    else
      args+=("$arg")
    fi
  done
  wine_wait "${args[@]}" || rc=$?
  [ "$rc" -eq "$expected" ] && pass "$what: exit code $rc" ||
    fail "$what: exit code $rc, not $expected"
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

# The snapshot with each file's size and time and the uninstall entries' values: the same
# before and after a step that must change nothing.
state() {
  snapshot
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -path './users/*/Temp' -prune \
    -o -type f -printf '%p %s %T@\n' | sort)
  local view
  for view in /reg:32 /reg:64; do
    wine reg query "HKLM\\$UNINSTALL" /s "$view" 2>/dev/null | tr -d '\r' | grep -v '^$' || true
  done
  wine reg query "HKCU\\$UNINSTALL" /s 2>/dev/null | tr -d '\r' | grep -v '^$' || true
}

expect_unchanged() {
  local before=$1 what=$2 diff
  diff=$(diff <(printf '%s\n' "$before") <(state)) && pass "$what: nothing changed" ||
    fail "$what changed the prefix:"$'\n'"$diff"
}

# reg_value KEY VIEW NAME: a value of a registry key (a string, or a DWORD as 0x...), empty
# when there is none; VIEW is /reg:32, /reg:64 or empty. Read from an export, which is
# UTF-16 and so keeps every character (reg query's console output does not).
reg_value() {
  local key=$1 view=$2 name=$3 temp
  temp="users/$(wine_user)/Temp/reg-value.reg"
  rm -f "$WINEPREFIX/drive_c/$temp"
  wine reg export "$key" "C:\\${temp//\//\\}" ${view:+"$view"} /y >/dev/null 2>&1 || return 0
  /usr/bin/python3 - "$WINEPREFIX/drive_c/$temp" "$name" <<'PY'
import re, sys
for line in open(sys.argv[1], encoding="utf-16").read().splitlines():
    match = re.match(r'"((?:[^"\\]|\\.)*)"=(.*)$', line)
    if not match or re.sub(r"\\(.)", r"\1", match.group(1)) != sys.argv[2]:
        continue
    value = match.group(2)
    if value.startswith('"'):
        print(re.sub(r"\\(.)", r"\1", value[1:-1]))
    elif value.startswith("dword:"):
        print("0x%x" % int(value[6:], 16))
PY
  rm -f "$WINEPREFIX/drive_c/$temp"
}

# Whether a registry key is there: has_key KEY VIEW.
has_key() { wine reg query "$1" ${2:+"$2"} >/dev/null 2>&1; }

# Whether the shortcut points at the file: the link holds its path in the ANSI code page
# (cp1252 here; a character it lacks is a ?), and each folder's name also in UTF-16.
points_at() {
  /usr/bin/python3 -c 'import ntpath, sys
data = open(sys.argv[1], "rb").read()
path = sys.argv[2]
folder = ntpath.basename(ntpath.dirname(path))
sys.exit(0 if path.encode("cp1252", "replace") in data and folder.encode("utf-16-le") in data
         else 1)' "$1" "$2"
}

# An install, described by the variables a case sets with use_install before the checks:
#   PRODUCT   the product's name: its folder, Start-menu folder and uninstall entry
#   DIR       the install folder, as Windows names it
#   KEY VIEW  its uninstall entry and the registry view (empty: the only one)
#   MENU      its Start-menu folder, below drive_c
#   KEPT      the folder of the kept uninstaller the entry runs, as Windows names it
# use_install PRODUCT DIR ROOT VIEW: ROOT is HKLM for all users or HKCU for the current one.
use_install() {
  PRODUCT=$1 DIR=$2 VIEW=$4
  KEY="$3\\$UNINSTALL\\$PRODUCT"
  if [ "$3" = HKLM ]; then
    MENU="ProgramData/$PROGRAMS/$PRODUCT"
    if [ "$VIEW" = /reg:32 ]; then
      KEPT="C:\\Program Files (x86)\\Common Files\\$PRODUCT"
    else
      KEPT="C:\\Program Files\\Common Files\\$PRODUCT"
    fi
  else
    MENU="users/$(wine_user)/AppData/Roaming/$PROGRAMS/$PRODUCT"
    KEPT="C:\\users\\$(wine_user)\\AppData\\Local\\$PRODUCT"
  fi
}

# The Windows user's name: the one folder in C:\users beside Public.
wine_user() {
  local dir
  for dir in "$WINEPREFIX"/drive_c/users/*/; do
    dir=$(basename "$dir")
    [ "$dir" = Public ] || { echo "$dir"; return; }
  done
}

check_installed() {
  local linux files links value link
  linux=$(winepath -u "$DIR" 2>/dev/null)
  files=$(ls "$linux" 2>/dev/null | tr '\n' ' ' || true)
  [ "$files" = "LICENSE.txt README.txt Uninstall.exe dirwatch.exe racetest.exe " ] &&
    pass "files in $DIR" || fail "files in $DIR: $files"
  [ -f "$(winepath -u "$KEPT\\Uninstall.exe" 2>/dev/null)" ] ||
    fail "no kept uninstaller in $KEPT"
  links=$(ls "$WINEPREFIX/drive_c/$MENU" 2>/dev/null | tr '\n' ' ' || true)
  [ "$links" = "README.lnk dirwatch.lnk racetest.lnk " ] &&
    pass "Start-menu folder $PRODUCT: $links" || fail "Start-menu folder $PRODUCT: $links"
  for link in racetest:racetest.exe dirwatch:dirwatch.exe README:README.txt; do
    points_at "$WINEPREFIX/drive_c/$MENU/${link%%:*}.lnk" "$DIR\\${link#*:}" 2>/dev/null ||
      fail "shortcut ${link%%:*}.lnk does not point at $DIR\\${link#*:}"
  done
  for pair in "DisplayName=$PRODUCT" "DisplayVersion=$VERSION" "Publisher=rt demos" \
    "DisplayIcon=$DIR\\racetest.exe" "InstallLocation=$DIR" \
    "UninstallString=\"$KEPT\\Uninstall.exe\"" \
    "QuietUninstallString=\"$KEPT\\Uninstall.exe\" /S _?=$DIR"; do
    value=$(reg_value "$KEY" "$VIEW" "${pair%%=*}")
    [ "$value" = "${pair#*=}" ] || fail "uninstall entry ${pair%%=*} is '$value', not '${pair#*=}'"
  done
  value=$(reg_value "$KEY" "$VIEW" EstimatedSize)
  [ -n "$value" ] && [ $((value)) -gt 100 ] || fail "uninstall entry EstimatedSize is '$value'"
  pass "uninstall entry $PRODUCT, EstimatedSize $((value)) KB"
}

# The uninstall as Apps and Features runs it: the entry's command, which returns at once and
# runs on from a copy of itself.
uninstall() {
  expect_code 0 "$PRODUCT: uninstall" "$KEPT\\Uninstall.exe" /S
}

# The entry's quiet uninstall command, which runs in place and returns the uninstall's own
# exit code; its own file goes at the next start of Windows, which the test does by hand.
quiet_uninstall() {
  local expected=${1:-0}
  expect_code "$expected" "$PRODUCT: the quiet uninstall command" "$KEPT\\Uninstall.exe" /S "_?=$DIR"
}

# After a quiet uninstall, at most the kept uninstaller is left, which Windows deletes at the
# next start (Wine lets a running exe be deleted at once).
restart_windows() {
  local kept left
  kept=$(winepath -u "$KEPT" 2>/dev/null)
  left=$(ls -A "$kept" 2>/dev/null | tr '\n' ' ' || true)
  [ -z "$left" ] || [ "$left" = "Uninstall.exe " ] ||
    fail "after the quiet uninstall, $KEPT holds: $left"
  rm -rf "$kept"
}

check_removed() {
  local before=$1 diff
  [ ! -e "$(winepath -u "$DIR" 2>/dev/null)" ] || fail "$DIR is still there"
  [ ! -e "$(winepath -u "$KEPT" 2>/dev/null)" ] || fail "$KEPT is still there"
  [ ! -e "$WINEPREFIX/drive_c/$MENU" ] || fail "the Start-menu folder $PRODUCT is still there"
  ! has_key "$KEY" "$VIEW" || fail "the uninstall entry is still there"
  diff=$(diff <(printf '%s\n' "$before") <(snapshot)) &&
    pass "uninstalled: files and registry keys as before the install" ||
    fail "the uninstall left a difference to before the install:"$'\n'"$diff"
}

# The installed programs on their main paths, driven by the tour from outside.
drive_programs() {
  local program out rc
  for program in racetest dirwatch; do
    rc=0
    out=$(wine_wait "$TOUR" "$program" "Z:$WORK/screens" "$DIR\\$program.exe" 2>&1) || rc=$?
    [ "$rc" -eq 0 ] && pass "installed $program.exe: its main path" ||
      fail "installed $program.exe (tour exit code $rc):"$'\n'"$out"
  done
}

mydownloads() { printf '%s\n' "$WINEPREFIX/drive_c/mydownloads"; }

case_win32_on_win64() {
  local before exe
  wine_prefix_fresh win64
  before=$(snapshot)
  use_install "$P32" 'C:\Program Files (x86)\rt demos' HKLM /reg:32
  expect_code 0 "win32 setup /S" "$SETUP32" /S
  check_installed
  [ "$(reg_value "$KEY" "$VIEW" CreatedMyDownloads)" = 0x1 ] && [ -d "$(mydownloads)" ] ||
    fail "c:\\mydownloads was not made, or not marked as made by the installer"
  # The same version again, over a copy whose exe a user made read-only and emptied.
  exe="$(winepath -u "$DIR")/racetest.exe"
  : >"$exe"
  wine attrib +r "$DIR\\racetest.exe" >/dev/null 2>&1
  expect_code 0 "win32 setup /S over an installed copy" "$SETUP32" /S
  check_installed
  [ -s "$exe" ] && pass "the read-only racetest.exe replaced" || fail "the read-only racetest.exe was not replaced"
  [ "$(wine reg query "HKLM\\$UNINSTALL" /reg:32 2>/dev/null | tr -d '\r' | grep -c 'rt demos$')" = 1 ] &&
    pass "upgrade in place: one uninstall entry" ||
    fail "installing twice made more than one uninstall entry"
  drive_programs
  uninstall
  check_removed "$before"
  [ -f "$(mydownloads)/tour.txt" ] && pass "c:\\mydownloads, holding a file, kept" ||
    fail "c:\\mydownloads and the file in it were removed"

  local dir
  for dir in 'C:\rt demos' 'C:\rt démos ✓'; do
    use_install "$P32" "$dir" HKLM /reg:32
    expect_code 0 "win32 setup /S /D=$DIR" "$SETUP32" /S "/D=$DIR"
    check_installed
    quiet_uninstall
    restart_windows
    check_removed "$before"
  done
}

case_win64() {
  local before
  wine_prefix_fresh win64
  before=$(snapshot)
  use_install "$P64" 'C:\Program Files\rt demos (64-bit)' HKLM /reg:64
  expect_code 0 "win64 setup /S" "$SETUP64" /S
  check_installed
  [ -z "$(reg_value "$KEY" /reg:32 DisplayName)" ] || fail "the 64-bit installer wrote to the 32-bit registry"
  drive_programs
  rm -f "$(mydownloads)/tour.txt"
  uninstall
  check_removed "$before"
  [ ! -e "$(mydownloads)" ] && pass "c:\\mydownloads, made by the installer and empty, removed" ||
    fail "c:\\mydownloads, made by the installer and empty, is still there"
}

case_win32_only() {
  local before rc=0 out
  wine_prefix_fresh win32
  before=$(snapshot)
  expect_code 2 "win64 setup /S on 32-bit Windows refuses" "$SETUP64" /S
  out=$(wine_wait "$TOUR" installer-refused "Z:$WORK/screens" "Z:$SETUP64" 2>&1) || rc=$?
  [ "$rc" -eq 0 ] && pass "win64 setup shows why it refuses" || fail "win64 setup's refusal:"$'\n'"$out"
  diff <(printf '%s\n' "$before") <(snapshot) >/dev/null && [ ! -e "$(mydownloads)" ] &&
    pass "the refused installer left nothing" || fail "the refused installer changed the prefix"

  # A user's own c:\mydownloads, there before the install.
  mkdir -p "$(mydownloads)"
  use_install "$P32" 'C:\Program Files\rt demos' HKLM ""
  expect_code 0 "win32 setup /S" "$SETUP32" /S
  [ ! -e "$WINEPREFIX/drive_c/Program Files (x86)" ] || fail "a Program Files (x86) appeared"
  check_installed
  [ -z "$(reg_value "$KEY" "" CreatedMyDownloads)" ] || fail "c:\\mydownloads was there already, yet marked as made"
  drive_programs
  rm -f "$(mydownloads)/tour.txt"
  uninstall
  check_removed "$before"
  [ -d "$(mydownloads)" ] && pass "c:\\mydownloads, there before the install, kept" ||
    fail "c:\\mydownloads, there before the install, was removed"
}

# dirwatch from the install folder, running until the prefix's server ends it; until then
# nothing waits for the server.
start_dirwatch() {
  SERVER_WAIT=0
  wine "$DIR\\dirwatch.exe" </dev/null >/dev/null 2>&1 &
  local i
  for i in $(seq 60); do
    winedbg --command "info proc" 2>/dev/null | grep -q "'dirwatch.exe'" && return 0
    sleep 0.5
  done
  fail "dirwatch.exe did not start"
}

case_in_use() {
  local before busy
  wine_prefix_fresh win64
  before=$(snapshot)
  use_install "$P32" 'C:\Program Files (x86)\rt demos' HKLM /reg:32
  expect_code 0 "win32 setup /S" "$SETUP32" /S
  start_dirwatch
  busy=$(state)
  expect_code 3 "win32 setup /S while dirwatch runs" "$SETUP32" /S
  expect_unchanged "$busy" "the install while dirwatch runs"
  quiet_uninstall 3
  expect_code 3 "Uninstall.exe in the install folder, in place, while dirwatch runs" \
    "$DIR\\Uninstall.exe" /S "_?=$DIR"
  expect_unchanged "$busy" "the uninstall while dirwatch runs"
  # Its box asked, and Cancel pressed, as a user would: the same exit code, nothing changed.
  local rc=0 out
  out=$(wine_wait "$TOUR" installer-busy "Z:$WORK/screens" "Z:$SETUP32" 2>&1) || rc=$?
  [ "$rc" -eq 0 ] && pass "the installer asks to close dirwatch (Retry/Cancel)" ||
    fail "the installer's box while dirwatch runs:"$'\n'"$out"
  expect_unchanged "$busy" "the interactive install, cancelled while dirwatch runs"

  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  SERVER_WAIT=1
  expect_code 0 "win32 setup /S once dirwatch has ended" "$SETUP32" /S
  check_installed
  quiet_uninstall
  restart_windows
  check_removed "$before"
}

case_relocated() {
  local before dir='C:\Tools\rt demos' state0 user_dir
  wine_prefix_fresh win64
  # A folder of the user's own, which stays; and a file named c:\mydownloads, where no folder
  # can be made, so none is recorded as made.
  mkdir -p "$WINEPREFIX/drive_c/Tools"
  echo "not a folder" >"$(mydownloads)"
  before=$(snapshot)
  use_install "$P32" "$dir" HKLM /reg:32
  expect_code 0 "win32 setup /S /D=$dir" "$SETUP32" /S "/D=$dir"
  [ -z "$(reg_value "$KEY" "$VIEW" CreatedMyDownloads)" ] &&
    pass "a file named c:\\mydownloads is not recorded as a folder made" ||
    fail "the installer recorded a c:\\mydownloads it did not make"
  expect_code 0 "win32 setup /S, plain, over it" "$SETUP32" /S
  check_installed
  [ ! -e "$WINEPREFIX/drive_c/Program Files (x86)/rt demos" ] &&
    pass "the plain reinstall upgraded $dir in place" ||
    fail "the plain reinstall made a second copy in Program Files (x86)"

  state0=$(state)
  expect_code 5 "win32 setup /S /D= elsewhere while installed in $dir" "$SETUP32" /S '/D=C:\Other'
  expect_unchanged "$state0" "the install elsewhere"

  # A copy of the uninstaller in a user's folder, next to the user's own README.txt.
  user_dir="$WINEPREFIX/drive_c/users/Public/Documents/notes"
  mkdir -p "$user_dir"
  cp "$(winepath -u "$dir")/Uninstall.exe" "$user_dir/"
  echo "my own notes" >"$user_dir/README.txt"
  state0=$(state)
  expect_code 5 "a copy of Uninstall.exe elsewhere, in place" \
    'C:\users\Public\Documents\notes\Uninstall.exe' /S '_?=C:\users\Public\Documents\notes'
  # Started as from Explorer, it returns at once (NSIS's starter): only what it did counts.
  wine_wait 'C:\users\Public\Documents\notes\Uninstall.exe' /S || true
  expect_unchanged "$state0" "the copy of the uninstaller elsewhere"
  rm -rf "$user_dir"

  # The install folder deleted by hand: the entry still uninstalls, and takes the rest. The
  # user's own empty c:\mydownloads, there now, stays.
  rm -rf "$(winepath -u "$dir")"
  rm -f "$(mydownloads)"
  mkdir "$(mydownloads)"
  uninstall
  check_removed "$before"
  [ -d "$(mydownloads)" ] && pass "the user's own c:\\mydownloads kept" ||
    fail "the uninstall removed a c:\\mydownloads it did not make"
}

case_both_builds() {
  local before first second
  wine_prefix_fresh win64
  before=$(snapshot)
  for first in 32 64; do
    second=$((96 - first))
    install_build "$first"
    install_build "$second"
    check_build "$first"
    # Either uninstalled first leaves the other complete.
    use_build "$first"
    uninstall
    check_build "$second"
    use_build "$second"
    uninstall
    check_removed "$before"
  done
}
use_build() {
  if [ "$1" = 32 ]; then
    use_install "$P32" 'C:\Program Files (x86)\rt demos' HKLM /reg:32
  else
    use_install "$P64" 'C:\Program Files\rt demos (64-bit)' HKLM /reg:64
  fi
}
install_build() {
  local setup=$SETUP32
  [ "$1" = 32 ] || setup=$SETUP64
  use_build "$1"
  expect_code 0 "win$1 setup /S" "$setup" /S
  check_installed
}
check_build() {
  use_build "$1"
  check_installed
}

case_per_user() {
  local before state0 local_app
  wine_prefix_fresh win64
  # The per-user program folder and the user's uninstall key, which other programs share and
  # an uninstall leaves: there before, as on Windows.
  mkdir -p "$WINEPREFIX/drive_c/users/$(wine_user)/AppData/Local/Programs"
  "$ROOT/script/lib/wine-run" reg add "HKCU\\$UNINSTALL" /f >/dev/null 2>&1
  wineserver -w
  before=$(snapshot)
  local_app="C:\\users\\$(wine_user)\\AppData\\Local"
  use_install "$P32" "$local_app\\Programs\\rt demos" HKCU ""
  expect_code 0 "win32 setup /S /CurrentUser" "$SETUP32" /S /CurrentUser
  check_installed
  ! has_key "HKLM\\$UNINSTALL\\$P32" /reg:32 &&
    [ ! -e "$WINEPREFIX/drive_c/Program Files (x86)/rt demos" ] &&
    [ ! -e "$WINEPREFIX/drive_c/ProgramData/$PROGRAMS/rt demos" ] &&
    pass "nothing written for all users" || fail "the per-user install wrote for all users"
  [ "$(reg_value "$KEY" "" CreatedMyDownloads)" = 0x1 ] && [ -d "$(mydownloads)" ] ||
    fail "c:\\mydownloads was not made, or not marked as made in the user's entry"
  # A plain reinstall finds the per-user copy and upgrades it.
  expect_code 0 "win32 setup /S, plain, over the per-user copy" "$SETUP32" /S
  check_installed
  ! has_key "HKLM\\$UNINSTALL\\$P32" /reg:32 ||
    fail "the plain reinstall made a per-machine copy beside the per-user one"

  uninstall
  check_removed "$before"
  [ ! -e "$(mydownloads)" ] && pass "c:\\mydownloads, made by the per-user install and empty, removed" ||
    fail "c:\\mydownloads, made by the per-user install and empty, is still there"

  # Interactively: "Only for me" on the users page.
  local rc=0 out
  out=$(wine_wait "$TOUR" installer-for-me "Z:$WORK/screens" "Z:$SETUP32" 2>&1) || rc=$?
  [ "$rc" -eq 0 ] && pass "the installer's pages, only for me" ||
    fail "the installer's pages, only for me:"$'\n'"$out"
  check_installed
  ! has_key "HKLM\\$UNINSTALL\\$P32" /reg:32 || fail "\"Only for me\" wrote a per-machine entry"
  uninstall
  check_removed "$before"
}

# The prefixes are independent (a wineserver each), so the cases run side by side.
mkdir -p "$WORK/screens"
pids=()
for name in "${CASES[@]}"; do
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
for name in "${CASES[@]}"; do
  rc=0
  wait "${pids[$i]}" || rc=$?
  i=$((i + 1))
  echo "== $name"
  sed 's/^/  /' "$WORK/$name.log"
  [ "$rc" -eq 0 ] || FAILED=1
done
# The prefixes are of no further use and take 1.3 GB each.
for name in "${CASES[@]}"; do
  WINEPREFIX="$WORK/$name" wineserver -k >/dev/null 2>&1 || true
  rm -rf "${WORK:?}/$name"
done
exit "$FAILED"
