#!/usr/bin/env bash
# The test launcher of the checked build: runs a test exe under Wine, passing its output and exit
# code through, and fails the run when the output holds a trap, a crash or a heap report, which
# a test can miss (a child process that crashed while the test only waited for a window, say).
#   checked_run.sh WINE-RUN EXE [ARGS...]
set -uo pipefail

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
log="$dir/log"
mkfifo "$dir/stderr"

# Both streams stay apart for the caller (test discovery reads stdout) and are copied to the log.
tee -a "$log" <"$dir/stderr" >&2 &
stderr_copy=$!
"$@" 2>"$dir/stderr" | tee -a "$log"
rc=${PIPESTATUS[0]}
wait "$stderr_copy"

report='Unhandled (illegal instruction|page fault|exception|stack overflow)|rt checked heap:|err:heap|SEH exception with code|__fastfail|stack smashing|buffer overrun'
if grep -Eaq "$report" "$log"; then
  echo "checked run: a trap or heap report in the output of $(basename "${2:-$1}"):" >&2
  grep -Ea "$report" "$log" | head -n 5 | sed 's/^/  /' >&2
  [ "$rc" -ne 0 ] || rc=1
fi
exit "$rc"
