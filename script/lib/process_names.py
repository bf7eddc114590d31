#!/usr/bin/python3
"""Runs a command and writes down the name of every process of it: for script/lib/wine-run,
which must know whether a program ever ran.

  process_names.py NAMES-FILE COMMAND [ARGS...]

It becomes the child subreaper of the command, so that every process the command's processes
start and leave behind is handed to it when its parent ends (Wine starts each Windows process
through a double fork, so its Linux parent is never the process that asked for it). The name
(/proc/PID/comm, which Wine sets to the program's file name, cut to 15 characters) of each
such process, and of the command itself, is read before the process is reaped, so none is
missed however short its life; the names of those still running when the command ends are
written too. One name a line. Exits with the command's exit code (128 + N for signal N, which
it also says on stderr, and writes as N to NAMES-FILE.signal, since a program can exit with
128 + N itself).
"""

import ctypes
import os
import signal
import sys

PR_SET_CHILD_SUBREAPER = 36


def name_of(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return None


def running_children():
    pids = []
    for task in os.listdir("/proc/self/task"):
        try:
            with open("/proc/self/task/%s/children" % task) as f:
                pids += [int(p) for p in f.read().split()]
        except OSError:
            pass
    return pids


def main(argv):
    if len(argv) < 2:
        print("usage: process_names.py NAMES-FILE COMMAND [ARGS...]", file=sys.stderr)
        return 2
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("process_names.py: cannot become a subreaper: %s"
              % os.strerror(ctypes.get_errno()), file=sys.stderr)
        return 2
    names = open(argv[0], "w")
    command = os.fork()
    if command == 0:
        try:
            os.execvp(argv[1], argv[1:])
        except OSError as e:
            print("process_names.py: %s: %s" % (argv[1], e), file=sys.stderr)
            os._exit(127)
    # The command hears what this script is told to end with.
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda number, _frame: os.kill(command, number))

    status = None
    while status is None:
        try:
            # Ended, not yet reaped: its name can still be read.
            info = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOWAIT)
        except InterruptedError:
            continue
        except ChildProcessError:
            break
        name = name_of(info.si_pid)
        if name:
            names.write(name + "\n")
            names.flush()
        _, raw = os.waitpid(info.si_pid, 0)
        if info.si_pid == command:
            status = raw
    for pid in running_children():
        name = name_of(pid)
        if name:
            names.write(name + "\n")
    names.close()
    if status is None:
        return 127
    if os.WIFSIGNALED(status):
        # Wine's own process died: no exit code of the program's, and nothing else says so.
        number = os.WTERMSIG(status)
        with open(argv[0] + ".signal", "w") as f:
            f.write("%d\n" % number)
        print("wine-run: %s was ended by signal %d (%s)"
              % (argv[1], number, signal.Signals(number).name), file=sys.stderr)
        return 128 + number
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
