# A script's steps, each timed and named in the summary at the end.
#   step NAME CMD...    runs CMD; on failure the script stops
#   check NAME CMD...   runs CMD; on failure the script goes on but ends non-zero ($STEP_RC
#                       holds CMD's exit code)
#   note TEXT           a line for the end of the summary (ctest's own summary, say)
#   task NAME WIDTH COST AFTER CMD...
#                       CMD as a task, run by tasks_run side by side with the others, in the
#                       background, its output in $STEP_LOGS/NAME.log (and on stdout too when
#                       STEP_SHOW is set). It starts once every task named in AFTER (a list
#                       separated by spaces) has ended well, ~NAME meaning ended at all, and
#                       once WIDTH of the budget's cores are free; CMD finds its width in
#                       $STEP_JOBS and keeps at most that many processes busy (width 0: a task
#                       that mostly waits, kept small by limits of its own). COST is about its
#                       seconds at that width: of the tasks that may start, the one heading the
#                       longest chain of costs goes first. A task whose AFTER failed is not run.
#   tasks_run           runs the tasks within a budget of $STEP_BUDGET cores (by default those
#                       this process may use: nproc honours taskset), saying which ended how as
#                       each ends, and shows the end of the log of each that failed; each
#                       task's log ends with its processes' processor time, and the summary
#                       gives the tasks' sum
# The steps and checks a task runs are named in the summary as they end.
STEP_RESULTS=()
STEP_FAILED=0
STEP_RC=0
STEP_LOGS=${STEP_LOGS:-build/logs}
STEP_BUDGET=${STEP_BUDGET:-$(nproc)}
# Any other budget would leave tasks that never start, and a run that says nothing of them.
if ! [[ "$STEP_BUDGET" =~ ^[1-9][0-9]*$ ]]; then
  echo "STEP_BUDGET=$STEP_BUDGET: the cores the steps may use are a whole number, 1 or more" >&2
  exit 2
fi
# Inside a task: the file its results and notes go to.
_STEP_JOB_FILE=""
_TASKS=()
_TASKS_T0=0
declare -A _TASK_WIDTH=() _TASK_COST=() _TASK_AFTER=() _TASK_CMD=() _TASK_STATE=()
declare -A _TASK_PID=() _TASK_START=()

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

task() {
  local name=$1 width=$2 cost=$3 after=$4
  shift 4
  [ "$width" -le "$STEP_BUDGET" ] || width=$STEP_BUDGET
  [ "$width" -ge 0 ] || width=0
  _TASKS+=("$name")
  _TASK_WIDTH[$name]=$width
  _TASK_COST[$name]=$cost
  _TASK_AFTER[$name]=$after
  _TASK_CMD[$name]=$(printf '%q ' "$@")
  _TASK_STATE[$name]=waiting
}

# The longest chain of costs from the start of task $1 to the end of the last task after it.
_task_rank() {
  local name=$1 other dep rest best=0
  for other in "${_TASKS[@]}"; do
    for dep in ${_TASK_AFTER[$other]}; do
      if [ "${dep#\~}" = "$name" ]; then
        rest=$(_task_rank "$other")
        [ "$rest" -le "$best" ] || best=$rest
      fi
    done
  done
  echo $((_TASK_COST[$name] + best))
}

# The seconds since the tasks started, as [  12s].
_task_clock() { printf '[%4ds]' $((SECONDS - _TASKS_T0)); }

# The processor time of the task's processes that have ended (Wine's included, its wineserver's
# not), in seconds: in its log, and summed in the summary. Exits with $1.
_task_cpu_record() {
  local rc=$1 seconds
  # Not in a command substitution: a subshell's children are not this shell's.
  times >"$_STEP_JOB_FILE.times"
  seconds=$(awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; i++) { split($i, part, "m"); total += part[1] * 60 + part[2] }
    printf "%.1f", total }' "$_STEP_JOB_FILE.times")
  rm -f "$_STEP_JOB_FILE.times"
  echo "==> processor time: ${seconds}s"
  printf 'cpu %s\n' "$seconds" >>"$_STEP_JOB_FILE"
  exit "$rc"
}

_task_start() {
  local name=$1 log="$STEP_LOGS/$1.log"
  : >"$STEP_LOGS/$name.results"
  : >"$log"
  (
    _STEP_JOB_FILE="$STEP_LOGS/$name.results"
    export STEP_JOBS=${_TASK_WIDTH[$name]}
    eval "${_TASK_CMD[$name]}"
    _task_cpu_record $?
  ) > >(if [ -n "${STEP_SHOW:-}" ]; then tee -a "$log"; else cat >>"$log"; fi) 2>&1 </dev/null &
  _TASK_PID[$name]=$!
  _TASK_START[$name]=$SECONDS
  _TASK_STATE[$name]=running
  [ -n "${STEP_SHOW:-}" ] ||
    echo "==> $(_task_clock) $name: started, ${_TASK_WIDTH[$name]} of $STEP_BUDGET cores (log $log)"
}

# Whether task $1 may start as far as the tasks before it go: 0 yes, 1 not yet, 2 never (the
# name of the task that failed in $_TASK_BLOCKER).
_task_ready() {
  local dep name state
  for dep in ${_TASK_AFTER[$1]}; do
    name=${dep#\~}
    state=${_TASK_STATE[$name]}
    case "$state" in
      waiting | running) return 1 ;;
      ok) ;;
      *)
        if [ "$dep" = "$name" ]; then
          _TASK_BLOCKER=$name
          return 2
        fi
        ;;
    esac
  done
  return 0
}

# When running task $1 is due to end, going by its cost (a second from now at the soonest).
_task_due() {
  local end=$((_TASK_START[$1] + _TASK_COST[$1]))
  echo $((end > SECONDS ? end : SECONDS + 1))
}

# When task $1 may start as far as the tasks before it go, once each of them has started: the
# time the last of them is due to end. Fails while one of them has not started.
_task_ready_at() {
  local dep name at=$SECONDS due
  for dep in ${_TASK_AFTER[$1]}; do
    name=${dep#\~}
    case "${_TASK_STATE[$name]}" in
      waiting) return 1 ;;
      running)
        due=$(_task_due "$name")
        [ "$due" -le "$at" ] || at=$due
        ;;
    esac
  done
  echo "$at"
}

# The reservation for a task of width $1 that may start at time $2, with $3 cores free now: the
# time at which, going by the costs, it may start and that many cores are free ($_SHADOW), and
# how many more than it needs are free then ($_EXTRA).
_task_reserve() {
  local width=$1 at=$2 freed=$3 end name
  while read -r end name; do
    if [ "$end" -gt "$at" ]; then
      [ "$freed" -lt "$width" ] || break
      at=$end
    fi
    freed=$((freed + _TASK_WIDTH[$name]))
  done < <(for name in "${_TASKS[@]}"; do
    [ "${_TASK_STATE[$name]}" != running ] || echo "$(_task_due "$name") $name"
  done | sort -n)
  _SHADOW=$at
  _EXTRA=$((freed - width))
}

# Starts what may start: the tasks in order of rank, each once its cores are free. The first
# task, in that order, that may start and does not fit, or that waits only for tasks already
# running, has the cores it will need reserved: a task after it starts only if, going by the
# costs, it ends before then or uses none of them. (A task of width 0 needs none.)
_tasks_schedule() {
  local free=$1 name ready changed=1 width at
  _SHADOW=""
  _EXTRA=0
  while [ "$changed" = 1 ]; do
    changed=0
    for name in "${_RANKED[@]}"; do
      [ "${_TASK_STATE[$name]}" = waiting ] || continue
      ready=0
      _task_ready "$name" || ready=$?
      if [ "$ready" = 2 ]; then
        _TASK_STATE[$name]=skipped
        printf 'result   skip  %6s   %s (not run: %s did not succeed)\n' "" "$name" "$_TASK_BLOCKER" \
          >"$STEP_LOGS/$name.results"
        echo "==> $(_task_clock) $name: not run, $_TASK_BLOCKER did not succeed"
        changed=1
        continue
      fi
      width=${_TASK_WIDTH[$name]}
      if [ "$ready" = 1 ]; then
        if [ -z "$_SHADOW" ] && [ "$width" -gt 0 ] && at=$(_task_ready_at "$name"); then
          _task_reserve "$width" "$at" "$free"
        fi
        continue
      fi
      if [ -z "$_SHADOW" ]; then
        if [ "$width" -le "$free" ]; then
          _task_start "$name"
          free=$((free - width))
        else
          _task_reserve "$width" "$SECONDS" "$free"
        fi
      elif [ "$width" -le "$free" ]; then
        if [ $((SECONDS + _TASK_COST[$name])) -le "$_SHADOW" ]; then
          _task_start "$name"
          free=$((free - width))
        elif [ "$width" -le "$_EXTRA" ]; then
          _task_start "$name"
          free=$((free - width))
          _EXTRA=$((_EXTRA - width))
        fi
      fi
    done
  done
  _TASKS_FREE=$free
}

tasks_run() {
  local name dep pid rc free=$STEP_BUDGET running line
  mkdir -p "$STEP_LOGS"
  _TASKS_T0=$SECONDS
  for name in "${_TASKS[@]}"; do
    for dep in ${_TASK_AFTER[$name]}; do
      [ -n "${_TASK_STATE[${dep#\~}]:-}" ] ||
        { echo "tasks_run: task $name waits for $dep, which is no task" >&2; return 2; }
    done
  done
  # In order of rank, the longest chain first; ties in the order given.
  mapfile -t _RANKED < <(i=0; for name in "${_TASKS[@]}"; do
    printf '%s %s %s\n' "$(_task_rank "$name")" "$i" "$name"
    i=$((i + 1))
  done | sort -k1,1nr -k2,2n | cut -d' ' -f3)
  while :; do
    _tasks_schedule "$free"
    free=$_TASKS_FREE
    declare -A running=()
    for name in "${_TASKS[@]}"; do
      [ "${_TASK_STATE[$name]}" != running ] || running[${_TASK_PID[$name]}]=$name
    done
    [ ${#running[@]} -gt 0 ] || break
    rc=0
    pid=""
    wait -n -p pid "${!running[@]}" || rc=$?
    [ -n "$pid" ] && [ -n "${running[$pid]:-}" ] || continue
    name=${running[$pid]}
    unset "running[$pid]"
    free=$((free + _TASK_WIDTH[$name]))
    if [ "$rc" -eq 0 ] && ! grep -q '^result   FAIL' "$STEP_LOGS/$name.results"; then
      _TASK_STATE[$name]=ok
      [ -n "${STEP_SHOW:-}" ] || echo "==> $(_task_clock) $name: ok"
    else
      _TASK_STATE[$name]=failed
      if [ -z "${STEP_SHOW:-}" ]; then
        echo "==> $(_task_clock) $name: FAILED; the end of its log ($STEP_LOGS/$name.log):" >&2
        tail -n 150 "$STEP_LOGS/$name.log" | sed 's/^/  | /' >&2
      fi
      # A task that ended before recording its step still counts as failed.
      grep -q '^result ' "$STEP_LOGS/$name.results" ||
        printf 'result   FAIL  %6ss  %s (exit %d)\n' "$((SECONDS - _TASK_START[$name]))" "$name" "$rc" \
          >>"$STEP_LOGS/$name.results"
    fi
    grep -q '^result ' "$STEP_LOGS/$name.results" ||
      printf 'result   ok    %6ss  %s\n' "$((SECONDS - _TASK_START[$name]))" "$name" \
        >>"$STEP_LOGS/$name.results"
  done
  _TASKS_CPU=0
  for name in "${_TASKS[@]}"; do
    [ -f "$STEP_LOGS/$name.results" ] || continue
    while IFS= read -r line; do
      case "$line" in
        "result "*)
          STEP_RESULTS+=("${line#result }")
          [[ "$line" != "result   FAIL"* ]] || STEP_FAILED=1
          ;;
        "note "*) STEP_NOTES+="${line#note }"$'\n' ;;
        "cpu "*) _TASKS_CPU=$(awk -v a="$_TASKS_CPU" -v b="${line#cpu }" 'BEGIN { print a + b }') ;;
      esac
    done <"$STEP_LOGS/$name.results"
  done
  # A task that ends badly without saying so still fails the run.
  for name in "${_TASKS[@]}"; do
    [ "${_TASK_STATE[$name]}" != failed ] || STEP_FAILED=1
  done
}

# The pids of the tasks still running, for a cleanup.
tasks_running_pids() {
  local name
  for name in "${_TASKS[@]}"; do
    [ "${_TASK_STATE[$name]}" != running ] || echo "${_TASK_PID[$name]}"
  done
}

steps_summary() {
  echo
  echo "==> Summary"
  printf '%s\n' "${STEP_RESULTS[@]}"
  [ "${_TASKS_CPU:-0}" = 0 ] ||
    awk -v s="$_TASKS_CPU" 'BEGIN { printf "  the tasks took %.0f s (%.1f min) of processor time (each task'"'"'s at the end of its log)\n", s, s / 60 }'
  if [ -n "${STEP_NOTES:-}" ]; then
    printf '%s' "$STEP_NOTES"
  fi
}
