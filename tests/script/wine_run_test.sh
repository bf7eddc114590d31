#!/usr/bin/env bash
# The Wine wrapper (script/lib/wine-run), one case a run:
#   tests/script/wine_run_test.sh CASE FIXTURE.exe
# ran-once       a program that prints Wine's two start-failure lines itself and returns 1 runs
#                once, and no start failure is logged
# start-failure  Wine's own failure to start a program (an empty exe) is still retried
# first-process  also as the first process of a prefix (a copy of the base prefix, which
#                script/test and script/run make; skipped, exit code 77, where there is none),
#                which starts Wine's server, wineboot and services too
# deadline       WINE_RUN_TIMEOUT ends a program given explorer.exe (a Wine service's name) as
#                an argument
# no-display     a program that fails with DISPLAY unset, or naming a display nothing serves,
#                is said to have had no X display; with the display it had, it is not
# wine-crash     Wine's process dying of SIGSEGV (a stand-in for wine that does so) runs one
#                GoogleTest test once more, and only once; any other program's run ends with
#                139; a program's own exit code 139 is its own
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
CASE=$1
FIXTURE=$2

work=$(mktemp -d)
# A unique argument, by which the fixture's processes of this run are found.
mark="wine-run-test-$$-$(date +%s%N)"
marked_processes() {
  local dir
  for dir in /proc/[0-9]*; do
    { tr '\0' ' ' <"$dir/cmdline"; } 2>/dev/null | grep -q -- "$mark" && echo "${dir#/proc/}"
  done
}
# A copy of the base prefix, for a run that is its first process (beside it, so that it can
# share its Windows files).
source "$ROOT/script/lib/wine.sh"
own_prefix="$WINE_BASE.wine-run-test-$$"
cleanup() {
  local pid
  for pid in $(marked_processes); do
    kill -KILL "$pid" 2>/dev/null
  done
  if [ -d "$own_prefix" ]; then
    WINEPREFIX=$own_prefix wineserver -k 2>/dev/null
    rm -rf "$own_prefix"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export WINE_RUN_LOG="$work/wine-run.log"
fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$WINE_RUN_LOG" ] || sed 's/^/  log: /' "$WINE_RUN_LOG" >&2
  exit 1
}

starts_logged() {
  if [ -f "$WINE_RUN_LOG" ]; then grep -c ' start-failure ' "$WINE_RUN_LOG"; else echo 0; fi
}

case "$CASE" in
  ran-once)
    rc=0
    "$ROOT/script/lib/wine-run" "$FIXTURE" start-lines "$work/runs" || rc=$?
    [ "$rc" -eq 1 ] || fail "exit code $rc, not the program's 1"
    runs=$(wc -l <"$work/runs" 2>/dev/null || echo 0)
    [ "$runs" -eq 1 ] || fail "the program ran $runs times"
    [ "$(starts_logged)" -eq 0 ] || fail "a program that ran was logged as a start failure"
    ;;
  start-failure)
    : >"$work/empty.exe"
    rc=0
    WINE_RUN_ATTEMPTS=2 "$ROOT/script/lib/wine-run" "$work/empty.exe" || rc=$?
    [ "$rc" -eq 1 ] || fail "exit code $rc, not Wine's 1"
    [ "$(starts_logged)" -eq 2 ] || fail "$(starts_logged) start failures logged, not 2"
    ;;
  first-process)
    if [ ! -f "$WINE_BASE/.rt-ready" ]; then
      echo "skipped: no base prefix ($WINE_BASE), which script/test and script/run make"
      exit 77
    fi
    (export WINEPREFIX=$own_prefix && wine_prefix_copy "$WINE_BASE") >"$work/copy.log" 2>&1 ||
      fail "could not copy the base prefix: $(cat "$work/copy.log")"
    : >"$work/empty.exe"
    rc=0
    WINEPREFIX=$own_prefix WINE_RUN_ATTEMPTS=2 "$ROOT/script/lib/wine-run" "$work/empty.exe" || rc=$?
    [ "$rc" -eq 1 ] || fail "first process of a prefix: exit code $rc, not Wine's 1"
    [ "$(starts_logged)" -eq 2 ] ||
      fail "first process of a prefix: $(starts_logged) start failures logged, not 2"
    ;;
  deadline)
    # Killed from outside after 60 s, the wrapper would exit 137: its own deadline says 124.
    # The backstop grows as the wrapper's limits do on a small machine (RT_TIME_SCALE): there
    # the backtraces alone took more than 50 s.
    rc=0
    scale=${RT_TIME_SCALE:-1}
    [[ "$scale" =~ ^[1-9][0-9]*$ ]] || scale=1
    WINE_RUN_TIMEOUT=4 timeout --signal=KILL $((60 * scale)) "$ROOT/script/lib/wine-run" "$FIXTURE" hang \
      explorer.exe "$mark" </dev/null || rc=$?
    [ "$rc" -eq 124 ] || fail "exit code $rc, not 124 (the wrapper's time-out)"
    left=$(marked_processes)
    [ -z "$left" ] || fail "the program still runs after the time-out (Linux pids ${left//$'\n'/ })"
    ;;
  no-display)
    # The fixture without arguments prints its usage and returns 2.
    n=4999
    while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    for display in unset ":$n" "${DISPLAY:-}"; do
      rc=0
      if [ "$display" = unset ]; then
        env -u DISPLAY "$ROOT/script/lib/wine-run" "$FIXTURE" 2>"$work/err" || rc=$?
      else
        DISPLAY=$display "$ROOT/script/lib/wine-run" "$FIXTURE" 2>"$work/err" || rc=$?
      fi
      [ "$rc" -eq 2 ] || fail "DISPLAY $display: exit code $rc, not the program's 2"
      case "$display" in
        unset) expected="no X display (DISPLAY is not set)" ;;
        ":$n") expected="no X display (nothing answers on DISPLAY=:$n)" ;;
        *) expected="" ;;
      esac
      if [ -n "$expected" ]; then
        grep -qF "exit code 2 while there was $expected" "$work/err" ||
          fail "DISPLAY $display: no word of the missing display: $(cat "$work/err")"
      elif grep -q "no X display" "$work/err"; then
        fail "with the display $display, the run was said to have none: $(cat "$work/err")"
      fi
    done
    ;;
  wine-crash)
    # A wine in front of the real one that dies of SIGSEGV in its first CRASHES runs.
    real_wine=$(command -v wine)
    mkdir "$work/bin"
    cat >"$work/bin/wine" <<EOF
#!/usr/bin/env bash
echo run >>"$work/calls"
[ "\$(wc -l <"$work/calls")" -gt "\$CRASHES" ] || kill -SEGV \$\$
exec "$real_wine" "\$@"
EOF
    chmod +x "$work/bin/wine"
    # CRASHES, the fixture's arguments (commas between words), the exit code, wine's runs, the
    # wine-crash lines logged. The fixture's usage (exit code 2) stands for a test's own result;
    # "exit,139" is a program that returns 139 itself.
    while read -r crashes arguments code runs logged; do
      rm -f "$work/calls" "$WINE_RUN_LOG"
      rc=0
      # shellcheck disable=SC2086 # the arguments are words
      CRASHES=$crashes PATH="$work/bin:$PATH" "$ROOT/script/lib/wine-run" "$FIXTURE" \
        ${arguments//,/ } 2>"$work/err" || rc=$?
      what="$crashes crash(es), arguments ${arguments//,/ }"
      [ "$rc" -eq "$code" ] || fail "$what: exit code $rc, not $code: $(cat "$work/err")"
      n=$(wc -l <"$work/calls")
      [ "$n" -eq "$runs" ] || fail "$what: wine ran $n times, not $runs"
      found=$(grep -c ' wine-crash ' "$WINE_RUN_LOG" 2>/dev/null) || found=0
      [ "$found" -eq "$logged" ] || fail "$what: $found wine-crash lines logged, not $logged"
    done <<'CASES'
1 --gtest_filter=Suite.Test 2 2 1
2 --gtest_filter=Suite.Test 139 2 1
1 usage 139 1 0
0 exit,139,--gtest_filter=Suite.Test 139 1 0
CASES
    ;;
  *)
    echo "usage: tests/script/wine_run_test.sh ran-once|start-failure|first-process|deadline|no-display|wine-crash FIXTURE.exe" >&2
    exit 2
    ;;
esac
echo "ok: $CASE"
