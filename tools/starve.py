#!/usr/bin/env python3
"""Runs a command as a heavily loaded machine would: the command and every process it starts get
only a small share of the wall time.

    tools/starve.py [--share N] [--slice MS] COMMAND [ARG...]

The command's processes (it and all its descendants, whatever process group or session they
are in) run for one slice, then stay stopped (SIGSTOP) for N - 1 slices, in turns, until the
command ends. A process that was stopped already when a turn began (a test that stops a
program on purpose) is left stopped: only what this tool stopped is continued. The command's
exit status is this tool's; at the end the wall time, the processor time of the command and
its children, and the share of the wall time it got are printed on standard error.

Used to check that a test does not depend on the machine's load, e.g.:

    tools/starve.py --share 40 build/test/tests/aq71_tests --gtest_filter=ReportLines.*
"""

import argparse
import os
import signal
import sys
import time


def parent_and_state(pid):
    """The parent pid and state letter of a process, or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            stat = f.read().decode("ascii", "replace")
    except OSError:
        return None
    fields = stat[stat.rfind(")") + 2:].split()
    return int(fields[1]), fields[0]


def descendants(root):
    """The pids of root and of every process below it, with their state letters."""
    children = {}
    states = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        info = parent_and_state(int(entry))
        if info is None:
            continue
        children.setdefault(info[0], []).append(int(entry))
        states[int(entry)] = info[1]
    found = {}
    todo = [root]
    while todo:
        pid = todo.pop()
        if pid in found or pid not in states:
            continue
        found[pid] = states[pid]
        todo.extend(children.get(pid, []))
    return found


def signal_all(pids, sig):
    for pid in pids:
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--share", type=int, default=40, help="the command runs 1 slice in SHARE (default 40)")
    parser.add_argument("--slice", type=float, default=10.0, help="length of one slice in ms (default 10)")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if not args.command or args.share < 1 or args.slice <= 0:
        parser.print_usage(sys.stderr)
        return 2

    start = time.monotonic()
    child = os.fork()
    if child == 0:
        try:
            os.execvp(args.command[0], args.command)
        except OSError as e:
            print(f"starve.py: {args.command[0]}: {e.strerror}", file=sys.stderr)
        os._exit(127)

    stopped = set()

    def resume():
        signal_all(stopped, signal.SIGCONT)
        stopped.clear()

    def forward(signum, _frame):
        resume()
        signal_all(descendants(child), signum)

    signal.signal(signal.SIGINT, forward)
    signal.signal(signal.SIGTERM, forward)

    run_for = args.slice / 1000.0
    turns = 0
    status = None
    try:
        while status is None:
            began = time.monotonic()
            time.sleep(run_for)
            if args.share > 1:
                # A busy machine may let this tool sleep longer than asked: the stop lasts
                # SHARE - 1 times the turn that the command really had.
                stop_for = (time.monotonic() - began) * (args.share - 1)
                # Stop what runs now; what a test stopped itself stays as it is.
                for pid, state in descendants(child).items():
                    if state not in "TtZX":
                        try:
                            os.kill(pid, signal.SIGSTOP)
                            stopped.add(pid)
                        except ProcessLookupError:
                            pass
                time.sleep(stop_for)
                resume()
            turns += 1
            pid, raw, usage = os.wait4(child, os.WNOHANG)
            if pid == child:
                status = raw
    finally:
        resume()

    wall = time.monotonic() - start
    cpu = usage.ru_utime + usage.ru_stime
    print(f"starve.py: 1 slice of {args.slice:g} ms in {args.share}, {turns} turns: {wall:.1f} s wall, "
          f"{cpu:.2f} s processor time ({100.0 * cpu / wall if wall else 0:.1f} % of the wall time)",
          file=sys.stderr)
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
