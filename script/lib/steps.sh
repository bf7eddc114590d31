# A script's steps, each timed and named in the summary at the end.
#   step NAME CMD...    runs CMD; on failure the script stops
#   check NAME CMD...   runs CMD; on failure the script goes on but ends non-zero ($STEP_RC
#                       holds CMD's exit code)
#   job NAME CMD...     runs CMD in the background, its output in $STEP_LOGS/NAME.log; the
#                       steps and checks CMD runs are named in the summary as they end
#   jobs_wait           waits for every job, saying which ended how as it ends, and shows the
#                       log of each job with a failed step
#   note TEXT           a line for the end of the summary (ctest's own summary, say)
STEP_RESULTS=()
STEP_FAILED=0
STEP_RC=0
STEP_LOGS=${STEP_LOGS:-build/logs}
# Inside a job: the file its results and notes go to.
_STEP_JOB_FILE=""
_STEP_JOBS=()
declare -A _STEP_JOB_PIDS=()

_now_ms() { date +%s%3N; }

_seconds_since() {
  awk -v ms="$(($(_now_ms) - $1))" 'BEGIN { printf "%.1f", ms / 1000 }'
}

_record() {
  if [ -n "$_STEP_JOB_FILE" ]; then
    printf 'result %s\n' "$1" >>"$_STEP_JOB_FILE"
  else
    STEP_RESULTS+=("$1")
  fi
}

_run_step() {
  local must=$1 name=$2
  shift 2
  echo
  echo "==> $name"
  local start rc=0
  start=$(_now_ms)
  "$@" || rc=$?
  STEP_RC=$rc
  local seconds
  seconds=$(_seconds_since "$start")
  if [ "$rc" -eq 0 ]; then
    _record "$(printf '  ok    %6ss  %s' "$seconds" "$name")"
  else
    _record "$(printf '  FAIL  %6ss  %s (exit %d)' "$seconds" "$name" "$rc")"
    STEP_FAILED=1
    if [ "$must" = step ]; then
      echo "==> $name failed (exit $rc)" >&2
      [ -n "$_STEP_JOB_FILE" ] || steps_summary
      exit "$rc"
    fi
  fi
}

step() { _run_step step "$@"; }
check() { _run_step check "$@"; }

note() {
  if [ -n "$_STEP_JOB_FILE" ]; then
    printf '%s\n' "$1" | sed 's/^/note /' >>"$_STEP_JOB_FILE"
  else
    STEP_NOTES+="$1"$'\n'
  fi
}

job() {
  local name=$1
  shift
  mkdir -p "$STEP_LOGS"
  : >"$STEP_LOGS/$name.results"
  (
    _STEP_JOB_FILE="$STEP_LOGS/$name.results"
    "$@"
  ) >"$STEP_LOGS/$name.log" 2>&1 </dev/null &
  _STEP_JOB_PIDS[$name]=$!
  _STEP_JOBS+=("$name")
  echo "==> $name: started (log $STEP_LOGS/$name.log)"
}

jobs_wait() {
  local pid name rc line
  declare -A running=()
  for name in "${_STEP_JOBS[@]}"; do
    running[${_STEP_JOB_PIDS[$name]}]=$name
  done
  while [ ${#running[@]} -gt 0 ]; do
    rc=0
    pid=""
    wait -n -p pid "${!running[@]}" || rc=$?
    [ -n "$pid" ] && [ -n "${running[$pid]:-}" ] || continue
    name=${running[$pid]}
    unset "running[$pid]"
    if [ "$rc" -eq 0 ] && ! grep -q '^result   FAIL' "$STEP_LOGS/$name.results"; then
      echo "==> $name: ok"
    else
      echo "==> $name: FAILED; the end of its log ($STEP_LOGS/$name.log):" >&2
      tail -n 150 "$STEP_LOGS/$name.log" | sed 's/^/  | /' >&2
      # A job that ended before recording its step still counts as failed.
      grep -q '^result ' "$STEP_LOGS/$name.results" ||
        printf 'result   FAIL  %8s %s (exit %d)\n' "" "$name" "$rc" >>"$STEP_LOGS/$name.results"
    fi
  done
  for name in "${_STEP_JOBS[@]}"; do
    while IFS= read -r line; do
      case "$line" in
        "result "*)
          STEP_RESULTS+=("${line#result }")
          [[ "$line" != "result   FAIL"* ]] || STEP_FAILED=1
          ;;
        "note "*) STEP_NOTES+="${line#note }"$'\n' ;;
      esac
    done <"$STEP_LOGS/$name.results"
  done
  _STEP_JOBS=()
  _STEP_JOB_PIDS=()
}

steps_summary() {
  echo
  echo "==> Summary"
  printf '%s\n' "${STEP_RESULTS[@]}"
  if [ -n "${STEP_NOTES:-}" ]; then
    printf '%s' "$STEP_NOTES"
  fi
}
