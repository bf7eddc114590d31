#!/usr/bin/env bash
# The task scheduler of script/lib/steps.sh, on tasks that only note when they start and end:
#   tests/script/steps_test.sh CASE
# budget     never more cores in use than the budget; a task wider than it gets the budget; one
#            of width 0 does not wait for cores
# order      of the tasks that may start, the one heading the longest chain of costs goes first
# reserve    a task waiting for cores is not overtaken by one that would hold them past the
#            time they are due to be free, and is by one that ends before
# ahead      the cores a task will need once the task it waits for ends are kept for it: a
#            task after it that would hold them longer waits
# failure    a task whose task before it failed is not run (~NAME: run all the same), and the
#            run is failed
# unknown    a task waiting for a task that does not exist stops the run
# cpu        the processor time of a task's processes is at the end of its log and summed in
#            the summary
# nobudget   a budget that is not a whole number of cores, 1 or more, is refused before any
#            task runs
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
CASE=${1:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export STEP_LOGS="$work/logs"
events="$work/events"
: >"$events"

fail() {
  echo "FAIL: $*" >&2
  sed 's/^/  event: /' "$events" >&2
  exit 1
}

# A task: notes its start with the cores it was given, waits, notes its end; fails when told.
rec() {
  local name=$1 seconds=$2 rc=${3:-0}
  echo "start $name $STEP_JOBS" >>"$events"
  sleep "$seconds"
  echo "end $name $STEP_JOBS" >>"$events"
  return "$rc"
}

# The order in which tasks started, one name a line.
started() { awk '$1 == "start" { print $2 }' "$events" | tr '\n' ' ' | sed 's/ $//'; }

# Whether $1 started before $2 did.
started_before() {
  awk -v a="$1" -v b="$2" '$1 == "start" && $2 == a { print "yes"; exit } $1 == "start" && $2 == b { print "no"; exit }' \
    "$events" | grep -q yes
}

run() {
  (
    source "$ROOT/script/lib/steps.sh"
    "$@"
    tasks_run || exit $?
    echo "failed=$STEP_FAILED" >"$work/outcome"
    printf '%s\n' "${STEP_RESULTS[@]}" >"$work/results"
  ) >"$work/out" 2>&1
}

case "$CASE" in
  budget)
    setup() {
      for i in 1 2 3 4 5 6; do task "t$i" 2 1 "" rec "t$i" 0.3; done
      task wide 10 1 "" rec wide 0.1
      task waiter 0 1 "" rec waiter 0.1
    }
    STEP_BUDGET=4 run setup
    peak=$(awk '$1 == "start" { n += $3; if (n > max) max = n } $1 == "end" { n -= $3 } END { print max }' "$events")
    [ "$peak" -le 4 ] || fail "$peak cores in use at once, budget 4"
    [ "$peak" -ge 4 ] || fail "at most $peak cores in use at once: tasks that fitted waited"
    [ "$(grep -c '^end ' "$events")" -eq 8 ] || fail "not every task ran"
    grep -q '^start wide 4$' "$events" || fail "the task wider than the budget did not get the budget"
    started_before waiter t3 || fail "the task of width 0 waited for cores: $(started)"
    ;;
  order)
    # short heads a chain of 11 s, long is 5 s alone: one core, short goes first, then its chain.
    setup() {
      task long 1 5 "" rec long 0
      task short 1 1 "" rec short 0
      task chain 1 10 "short" rec chain 0
    }
    STEP_BUDGET=1 run setup
    [ "$(started)" = "short chain long" ] || fail "started as: $(started), not: short chain long"
    ;;
  reserve)
    # first (1 core, due in 5 s, then a chain of 100) runs; wide needs both cores and is
    # reserved the time first is due to end; late (due in 40 s) would hold a core past it and
    # waits, brief (due in 1 s) ends before it and starts at once.
    setup() {
      task first 1 5 "" rec first 0.5
      task after-first 2 100 "first" rec after-first 0
      task wide 2 3 "" rec wide 0
      task after-wide 1 50 "wide" rec after-wide 0
      task late 1 40 "" rec late 0
      task brief 1 1 "" rec brief 0
    }
    STEP_BUDGET=2 run setup
    started_before brief first || started_before brief after-first ||
      fail "brief did not start while first ran: $(started)"
    started_before wide late || fail "late overtook the reserved wide: $(started)"
    ;;
  ahead)
    # big, the longest chain, needs all four cores once prep (due in 2 s) has ended; filler
    # (due in 30 s) may start at once, but would hold three of them past that.
    setup() {
      task prep 1 2 "" rec prep 0.5
      task big 4 40 "prep" rec big 0
      task filler 3 30 "" rec filler 0
    }
    STEP_BUDGET=4 run setup
    started_before big filler || fail "filler took the cores big was about to need: $(started)"
    ;;
  failure)
    setup() {
      task broken 1 1 "" rec broken 0 3
      task needs-it 1 1 "broken" rec needs-it 0
      task needs-that 1 1 "needs-it" rec needs-that 0
      task after-it 1 1 "~broken" rec after-it 0
    }
    STEP_BUDGET=2 run setup
    grep -q '^failed=1$' "$work/outcome" || fail "the run did not fail: $(cat "$work/outcome")"
    ! grep -q 'start needs-' "$events" || fail "a task whose task before it failed ran: $(started)"
    grep -q 'start after-it' "$events" || fail "the ~ task did not run after the failed one"
    grep -q 'skip .*needs-that (not run: needs-it did not succeed)' "$work/results" ||
      fail "the summary does not say why needs-that did not run: $(cat "$work/results")"
    grep -q 'FAIL .*broken (exit 3)' "$work/results" ||
      fail "the summary does not name the failed task: $(cat "$work/results")"
    ;;
  unknown)
    setup() { task lonely 1 1 "nobody" rec lonely 0; }
    STEP_BUDGET=2 run setup && fail "a run waiting for a task that does not exist went on"
    grep -q 'lonely waits for nobody, which is no task' "$work/out" || fail "no word of the missing task: $(cat "$work/out")"
    [ ! -s "$events" ] || fail "a task ran"
    ;;
  cpu)
    # Two tasks, each a child process with a fixed amount of work (about half a second of a
    # core here; its processor time does not shrink on a busy machine, as a time limit's would).
    work() { awk 'BEGIN { for (i = 0; i < 20000000; i++) s += i; print s > "/dev/null" }'; }
    setup() {
      task one 1 1 "" work
      task two 1 1 "" work
    }
    STEP_BUDGET=2 run setup
    (
      source "$ROOT/script/lib/steps.sh"
      STEP_RESULTS=(ok)
      _TASKS_CPU=$(awk '$1 == "cpu" { s += $2 } END { print s }' "$STEP_LOGS"/*.results)
      steps_summary
    ) >"$work/summary"
    sum=0
    for name in one two; do
      seconds=$(sed -n 's/^==> processor time: \([0-9.]*\)s$/\1/p' "$STEP_LOGS/$name.log")
      # Far below the work's time on any machine, and far above a shell's own.
      awk -v s="${seconds:-0}" 'BEGIN { exit !(s >= 0.05) }' ||
        fail "$name's log gives ${seconds:-no} processor time for its child's work"
      sum=$(awk -v a="$sum" -v b="$seconds" 'BEGIN { print a + b }')
    done
    total=$(sed -n 's/^  the tasks took \([0-9]*\) s (.*) of processor time.*/\1/p' "$work/summary")
    [ "${total:-x}" = "$(awk -v s="$sum" 'BEGIN { printf "%.0f", s }')" ] ||
      fail "the summary's processor time (${total:-none}) is not the tasks' sum ($sum): $(cat "$work/summary")"
    ;;
  nobudget)
    setup() { task lone 1 1 "" rec lone 0; }
    for budget in 0 -2 abc 1.5 " 4"; do
      : >"$events"
      rc=0
      STEP_BUDGET=$budget run setup || rc=$?
      [ "$rc" -eq 2 ] || fail "STEP_BUDGET='$budget': exit code $rc, not 2: $(cat "$work/out")"
      grep -qF "STEP_BUDGET=$budget: the cores the steps may use are a whole number, 1 or more" \
        "$work/out" || fail "STEP_BUDGET='$budget': no word of the budget: $(cat "$work/out")"
      [ ! -s "$events" ] || fail "STEP_BUDGET='$budget': a task ran"
    done
    ;;
  *)
    echo "usage: tests/script/steps_test.sh budget|order|reserve|ahead|failure|unknown|cpu|nobudget" >&2
    exit 2
    ;;
esac
echo "ok: $CASE"
