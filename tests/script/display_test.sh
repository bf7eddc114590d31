#!/usr/bin/env bash
# Several xvfb_start calls at once, as test runs side by side in two clones make them: each must
# end with a display of its own, served by the Xvfb it started.
#   tests/script/display_test.sh
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RUNS=4
ROUNDS=3

work=$(mktemp -d)
trap 'touch "$work/stop"; wait; rm -rf "$work"' EXIT

# One run: starts its display, says which and by whom, holds it until told to stop.
one_run() {
  unset DISPLAY
  source "$ROOT/script/lib/display.sh"
  if xvfb_start; then
    echo "${DISPLAY} ${XVFB_PID}" >"$work/$1.tmp"
  else
    echo "failed -" >"$work/$1.tmp"
  fi
  mv "$work/$1.tmp" "$work/$1"
  while [ ! -e "$work/stop" ]; do sleep 0.05; done
  xvfb_stop
}

failed=0
for round in $(seq 1 "$ROUNDS"); do
  rm -f "$work"/run.* "$work/stop"
  for i in $(seq 1 "$RUNS"); do
    one_run "run.$i" &
  done
  for _ in $(seq 1 200); do
    [ "$(find "$work" -name 'run.[0-9]*' ! -name '*.tmp' | wc -l)" -lt "$RUNS" ] || break
    sleep 0.05
  done
  displays=()
  for i in $(seq 1 "$RUNS"); do
    read -r display pid <"$work/run.$i" 2>/dev/null || { display=missing pid=-; }
    displays+=("$display")
    if [ "$pid" = - ]; then
      echo "round $round, run $i: no display ($display)" >&2
      failed=1
    elif ! kill -0 "$pid" 2>/dev/null; then
      echo "round $round, run $i: on $display, but the Xvfb it started (pid $pid) has ended" >&2
      failed=1
    elif ! tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "^Xvfb $display "; then
      echo "round $round, run $i: on $display, but its Xvfb serves another display" >&2
      failed=1
    elif ! DISPLAY=$display xdpyinfo >/dev/null 2>&1; then
      echo "round $round, run $i: $display does not answer" >&2
      failed=1
    fi
  done
  shared=$(printf '%s\n' "${displays[@]}" | sort | uniq -d)
  if [ -n "$shared" ]; then
    echo "round $round: runs share a display: ${shared//$'\n'/ }" >&2
    failed=1
  fi
  echo "round $round: ${displays[*]}"
  touch "$work/stop"
  wait
done
[ "$failed" -eq 0 ] && echo "every run had a display of its own"
exit "$failed"
