#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times gronch on the largest program BASIC allows and prints one table.

Runs, alternating, REPS times each:
  (a) gronch headless, the answers piped in, all options on;
  (b) a bare two-pass text pass: awk '{print}' FILE FILE > /dev/null;
  (c) gronch live in a pseudo-terminal of 80x25, the bytes it writes to the
      terminal counted;
  (d) gronch headless on the first half of the program;
  (e) gronch on the command line, all options on, proving its crunch (as
      every run does), and (f) the same with --no-verify, which leaves the
      proof out for this measurement only;
and reports each figure's median, the ratios a/b, c/a and a/d, the cost of
the proof (e against f, in time and in processor time: the proof reads both
programs on a thread of its own, beside the passes), the terminal bytes and
the peak resident memory of every gronch run.

Usage: measure.py --gronch PATH --program BIG.BAS [--reps N] [--cpus LIST]
"""

import argparse
import errno
import fcntl
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

# The answers: input, output, spaces, remarks, combine, protect; the
# protected lines (a short list ending in 0); the completion key.
PROTECTED = ["1000", "20000", "40000"]


def answers(name):
    return [name, "OUT", "Y", "Y", "Y", "Y"] + PROTECTED + ["0"]


# What the live run waits to see on the terminal before typing each answer.
# Words without blanks, because curses may move the cursor over blanks
# instead of writing them. Each is searched after the previous find.
LIVE_PROMPTS = ["GRONCHED", "GRONCHED", "spaces", "REM", "combine", "protect"] + \
    ["Exit"] * (len(PROTECTED) + 1)
COMPLETION = b"Complete."

TARGETS = {"a/b": 2.5, "c/a": 1.15, "a/d": 2.1}
MAX_PROOF_COST = 0.25  # of a run without the proof
MAX_TERMINAL_BYTES = 2_000_000
MAX_RSS_KB = 8 * 1024
MAX_GROWTH_KB = 1024


class Run:
    def __init__(self, seconds, rss_kb, status, terminal_bytes=0, total_seconds=None):
        self.seconds = seconds
        self.rss_kb = rss_kb
        self.status = status
        self.terminal_bytes = terminal_bytes
        self.total_seconds = seconds if total_seconds is None else total_seconds


# Peak memory is read by GNU time, which runs gronch as its own child: a
# process's peak includes what it held before its exec, so gronch started
# straight from this script would be charged with the script's memory.
TIME = "/usr/bin/time"


def timed(command, rss_file):
    return [TIME, "-f", "%M", "-o", rss_file] + command


def read_rss(rss_file):
    with open(rss_file) as f:
        return int(f.read().split()[-1])


def wait_child(pid):
    """Waits for pid; its exit status and peak resident memory in KiB."""
    while True:
        try:
            _, status, usage = os.wait4(pid, 0)
            break
        except ChildProcessError:
            raise
        except InterruptedError:
            continue
    return os.waitstatus_to_exitcode(status), usage.ru_maxrss


def run_headless(gronch, workdir, name):
    """(a) and (d): answers piped in, the final screen read from stdout."""
    for f in os.listdir(workdir):
        if f.upper().startswith("OUT."):
            os.unlink(os.path.join(workdir, f))
    stdin = ("\n".join(answers(name) + ["N"]) + "\n").encode()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as inp:
        inp.write(stdin)
        inp.seek(0)
        rss_file = os.path.join(workdir, "rss")
        proc = subprocess.Popen(timed([gronch], rss_file), cwd=workdir, stdin=inp, stdout=out,
                                stderr=subprocess.DEVNULL)
        start = time.perf_counter()  # Popen returns once the command is exec'd
        status, _ = wait_child(proc.pid)
        rss = read_rss(rss_file)
        seconds = time.perf_counter() - start
        proc.returncode = status
        out.seek(0)
        screen = out.read().decode("utf-8", "replace")
    if status != 0 or "Program Complete" not in screen:
        sys.exit("measure.py: gronch failed on %s (status %d):\n%s" % (name, status, screen))
    return Run(seconds, rss, status), screen


def run_awk(program):
    """(b): the bare two-pass text pass, as the shell would run it."""
    # Started directly, without GNU time around it: its memory is not
    # reported, and the bare pass is timed as the shell would run it.
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(["awk", "{print}", program, program], stdout=null)
        start = time.perf_counter()  # Popen returns once awk is exec'd
        status, rss = wait_child(proc.pid)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("measure.py: awk failed")
    return Run(seconds, rss, status)


def run_live(gronch, workdir, name, rows=25, columns=80, timeout=120.0):
    """(c): gronch in a pseudo-terminal, the dialog typed as a user would.

    The time is taken from the exec to the moment the completion question
    reaches the terminal: the two tones that follow it are waited out by
    design (about 0.6 s) and are no part of the work. The time to the exit
    is kept as total_seconds."""
    for f in os.listdir(workdir):
        if f.upper().startswith("OUT."):
            os.unlink(os.path.join(workdir, f))
    rss_file = os.path.join(workdir, "rss")
    # Every figure is timed from the moment its command is exec'd, so that
    # the ways of starting it are not measured: Popen returns then, while a
    # fork of this whole interpreter for the pseudo-terminal takes a few
    # milliseconds more. Here the moment is when the exec closes the
    # child's end of the pipe below (pipes are made close-on-exec).
    exec_read, exec_write = os.pipe()
    pid, fd = os.forkpty()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            os.chdir(workdir)
            env = dict(os.environ, TERM="xterm-256color", LINES=str(rows),
                       COLUMNS=str(columns))
            os.execve(TIME, timed([gronch], rss_file), env)
        finally:
            os._exit(127)
    # The size is set from the parent too, before the child can look at it.
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    os.close(exec_write)
    os.read(exec_read, 1)  # end of file: the child has exec'd
    start = time.perf_counter()
    os.close(exec_read)

    received = bytearray()
    to_type = list(zip(LIVE_PROMPTS, answers(name)))
    search_from = 0
    step_started = time.perf_counter()
    done_at = None
    typed_completion = False
    deadline = time.perf_counter() + timeout
    while True:
        now = time.perf_counter()
        if now > deadline:
            os.kill(pid, 9)
            wait_child(pid)
            sys.exit("measure.py: the live run did not finish within %d s" % timeout)
        # The next answer is typed once its prompt has appeared (or after a
        # second without it, so that a changed prompt cannot hang the run).
        if to_type:
            word, answer = to_type[0]
            at = received.find(word.encode(), search_from)
            if at >= 0 or now - step_started > 1.0:
                if at >= 0:
                    search_from = at + len(word)
                os.write(fd, answer.encode() + b"\r")
                to_type.pop(0)
                step_started = now
        elif done_at is None:
            at = received.find(COMPLETION, search_from)
            if at >= 0:
                done_at = now
        if done_at is not None and not typed_completion:
            os.write(fd, b"n")
            typed_completion = True
        ready, _, _ = select.select([fd], [], [], 0.005 if to_type else 0.05)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError as e:
                if e.errno == errno.EIO:  # the child has gone
                    break
                raise
            if not chunk:
                break
            received += chunk
    status, _ = wait_child(pid)
    total = time.perf_counter() - start
    rss = read_rss(rss_file)
    os.close(fd)
    if done_at is None or status != 0:
        tail = bytes(received[-2000:]).decode("utf-8", "replace")
        sys.exit("measure.py: the live run failed (status %d), last output:\n%r" % (status, tail))
    return Run(done_at - start, rss, status, len(received), total)


def run_command_line(gronch, workdir, prove):
    """(e) and (f): gronch BIG.BAS OUT.BAS, with and without the proof. The
    processor time of the process and its threads comes with the time."""
    command = [gronch, "-q"] + ([] if prove else ["--no-verify"]) + ["BIG.BAS", "OUT.BAS"]
    proc = subprocess.Popen(command, cwd=workdir, stdout=subprocess.DEVNULL)
    start = time.perf_counter()
    while True:
        try:
            _, status, usage = os.wait4(proc.pid, 0)
            break
        except InterruptedError:
            continue
    seconds = time.perf_counter() - start
    status = os.waitstatus_to_exitcode(status)
    if status != 0:
        sys.exit("measure.py: gronch failed on the command line (status %d)" % status)
    run = Run(seconds, usage.ru_maxrss, status)
    run.cpu_seconds = usage.ru_utime + usage.ru_stime
    return run


def median(values):
    return statistics.median(values)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--gronch", required=True)
    ap.add_argument("--program", required=True)
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--cpus", default="0,1",
                    help="CPUs to pin the runs to, like the 2-core target machine "
                         "('all' for no pinning)")
    args = ap.parse_args()

    gronch = os.path.abspath(args.gronch)
    machine_cores = os.cpu_count()
    if args.cpus != "all":
        wanted = {int(c) for c in args.cpus.split(",")}
        allowed = os.sched_getaffinity(0)
        if wanted <= allowed:
            os.sched_setaffinity(0, wanted)
    cpus = sorted(os.sched_getaffinity(0))

    workdir = tempfile.mkdtemp(prefix="gronch-bench-")
    try:
        big = os.path.join(workdir, "BIG.BAS")
        half = os.path.join(workdir, "HALF.BAS")
        shutil.copyfile(args.program, big)
        with open(big, "rb") as f:
            lines = f.read().split(b"\r\n")
        if lines and lines[-1] == b"":
            lines.pop()
        with open(half, "wb") as f:
            f.write(b"".join(l + b"\r\n" for l in lines[: len(lines) // 2]))
        big_bytes = os.path.getsize(big)

        runs = {"a": [], "b": [], "c": [], "d": [], "e": [], "f": []}
        out_bytes = 0
        screen = ""
        for rep in range(args.reps):
            r, screen = run_headless(gronch, workdir, "big")
            runs["a"].append(r)
            out_bytes = os.path.getsize(os.path.join(workdir, "OUT.BAS"))
            runs["b"].append(run_awk(big))
            runs["c"].append(run_live(gronch, workdir, "big"))
            runs["d"].append(run_headless(gronch, workdir, "half")[0])
            runs["e"].append(run_command_line(gronch, workdir, True))
            runs["f"].append(run_command_line(gronch, workdir, False))
            print("  run %d/%d: a %.3f s  b %.3f s  c %.3f s (%d bytes)  d %.3f s  e %.3f s  f %.3f s"
                  % (rep + 1, args.reps, runs["a"][-1].seconds, runs["b"][-1].seconds,
                     runs["c"][-1].seconds, runs["c"][-1].terminal_bytes,
                     runs["d"][-1].seconds, runs["e"][-1].seconds, runs["f"][-1].seconds),
                  flush=True)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    t = {k: median([r.seconds for r in v]) for k, v in runs.items()}
    c_total = median([r.total_seconds for r in runs["c"]])
    term_bytes = median([r.terminal_bytes for r in runs["c"]])
    cpu = {k: median([r.cpu_seconds for r in runs[k]]) for k in ("e", "f")}
    rss = {k: max(r.rss_kb for r in v) for k, v in runs.items() if k in "abcd"}
    gronch_rss = max(rss["a"], rss["c"], rss["d"])
    ratios = {"a/b": t["a"] / t["b"], "c/a": t["c"] / t["a"], "a/d": t["a"] / t["d"]}

    def verdict(ok):
        return "met" if ok else "NOT MET"

    print()
    print("Program: %d lines, %d bytes; output %d bytes" % (len(lines), big_bytes, out_bytes))
    print("Machine: %d cores; runs pinned to CPUs %s (%d); %d repetitions, medians"
          % (machine_cores, ",".join(map(str, cpus)), len(cpus), args.reps))
    print()
    print("| Figure | Measured | Target | |")
    print("|---|---|---|---|")
    print("| (a) headless, all options | %.3f s | | |" % t["a"])
    print("| (b) awk '{print}' FILE FILE | %.3f s | | |" % t["b"])
    print("| (c) live, pty 80x25, to the question | %.3f s (exit %.3f s) | | |"
          % (t["c"], c_total))
    print("| (d) headless, first half | %.3f s | | |" % t["d"])
    for k in ("a/b", "c/a", "a/d"):
        print("| %s | %.2f | at most %.2f | %s |" % (k, ratios[k], TARGETS[k],
                                                   verdict(ratios[k] <= TARGETS[k])))
    print("| (e) command line, proven | %.3f s (processor %.3f s) | | |" % (t["e"], cpu["e"]))
    print("| (f) command line, --no-verify | %.3f s (processor %.3f s) | | |" % (t["f"], cpu["f"]))
    cost = t["e"] / t["f"] - 1
    print("| cost of the proof, e/f - 1 | %.0f%% (processor %.0f%%) | at most %.0f%% | %s |"
          % (100 * cost, 100 * (cpu["e"] / cpu["f"] - 1), 100 * MAX_PROOF_COST,
             verdict(cost <= MAX_PROOF_COST)))
    print("| terminal bytes (c) | %d | at most %d | %s |"
          % (term_bytes, MAX_TERMINAL_BYTES, verdict(term_bytes <= MAX_TERMINAL_BYTES)))
    print("| peak memory, full (a, c) | %.1f MB | at most %d MB | %s |"
          % (max(rss["a"], rss["c"]) / 1024, MAX_RSS_KB // 1024, verdict(gronch_rss <= MAX_RSS_KB)))
    growth = max(rss["a"], rss["c"]) - rss["d"]
    print("| peak memory, half (d) | %.1f MB (full - half: %.1f MB) | full - half at most %d MB | %s |"
          % (rss["d"] / 1024, growth / 1024, MAX_GROWTH_KB // 1024, verdict(growth <= MAX_GROWTH_KB)))
    print()
    print("Final screen of the last headless run:")
    print(screen.rstrip())


if __name__ == "__main__":
    main()
