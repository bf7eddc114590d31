# A script's steps, each timed and named in the summary at the end.
#   step NAME CMD...    runs CMD; on failure the script stops
#   check NAME CMD...   runs CMD; on failure the script goes on but ends non-zero
STEP_RESULTS=()
STEP_FAILED=0

_now_ms() { date +%s%3N; }

_run_step() {
  local must=$1 name=$2
  shift 2
  echo
  echo "==> $name"
  local start rc=0
  start=$(_now_ms)
  "$@" || rc=$?
  local seconds
  seconds=$(awk -v ms="$(($(_now_ms) - start))" 'BEGIN { printf "%.1f", ms / 1000 }')
  if [ "$rc" -eq 0 ]; then
    STEP_RESULTS+=("$(printf '  ok    %6ss  %s' "$seconds" "$name")")
  else
    STEP_RESULTS+=("$(printf '  FAIL  %6ss  %s (exit %d)' "$seconds" "$name" "$rc")")
    STEP_FAILED=1
    if [ "$must" = step ]; then
      echo "==> $name failed (exit $rc)" >&2
      steps_summary
      exit "$rc"
    fi
  fi
}

step() { _run_step step "$@"; }
check() { _run_step check "$@"; }

steps_summary() {
  echo
  echo "==> Summary"
  printf '%s\n' "${STEP_RESULTS[@]}"
  if [ -n "${STEP_NOTES:-}" ]; then
    printf '%s' "$STEP_NOTES"
  fi
}
