#!/usr/bin/env python3
"""The cost of a whole run of the plain vrl against its floor.

    python3 bench/whole_run.py build/vrl [pairs]

Runs vrl once on bench/whole_run.dat (15 holes, 50 degrees) with the answer
"0" to learn the bytes of its report and its console, then builds
bench/floor.c with those bytes: a program that reads the same vrl.dat and
answer and writes the very same bytes (vrl.out and the console) and nothing
else, linked statically when the C compiler can ($CC, else cc), dynamically
otherwise. vrl and the floor are then run alternately, each through
`sh -c exec` in one scratch folder with the same input and the console to a
file, and every run's outputs are checked. Prints the median of the
per-pair ratios of wall time (vrl / floor) and the median of each.

Python 3 standard library only. Measure on a quiet machine: the figure is a
ratio of two times of a few milliseconds each.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DESCRIPTION = os.path.join(HERE, "whole_run.dat")
FLOOR_SOURCE = os.path.join(HERE, "floor.c")
ANSWER = b"0\n"
WARM_UP_PAIRS = 3


def fail(message):
    sys.stderr.write("whole_run.py: " + message + "\n")
    sys.exit(1)


def c_array(name, data):
    """A C definition of data as an array of bytes, and of its size."""
    lines = []
    for start in range(0, len(data), 24):
        lines.append("  " + ",".join(str(b) for b in data[start:start + 24]) + ",")
    body = "\n".join(lines) if data else "  0,"
    return (
        "static const unsigned char %s[] = {\n%s\n};\n"
        "static const size_t %sSize = %d;\n" % (name, body, name, len(data))
    )


class Runner:
    """Runs a program in the scratch folder as the timing runs do."""

    def __init__(self, folder):
        self.folder = folder
        self.answer = os.path.join(folder, "answer.txt")
        self.console = os.path.join(folder, "console.txt")
        with open(self.answer, "wb") as f:
            f.write(ANSWER)

    def run(self, program):
        """Runs program once; returns (wall seconds, exit status)."""
        with open(self.answer, "rb") as stdin, open(self.console, "wb") as stdout:
            start = time.perf_counter()
            status = subprocess.run(
                ["sh", "-c", 'exec "$0"', program],
                cwd=self.folder,
                stdin=stdin,
                stdout=stdout,
                stderr=subprocess.DEVNULL,
            ).returncode
            seconds = time.perf_counter() - start
        return seconds, status

    def outputs(self):
        with open(os.path.join(self.folder, "vrl.out"), "rb") as f:
            report = f.read()
        with open(self.console, "rb") as f:
            console = f.read()
        return report, console


def build_floor(scratch, report, console):
    """Compiles the floor with the expected bytes; returns (path, link)."""
    with open(os.path.join(scratch, "floor_bytes.h"), "w") as f:
        f.write("#include <stddef.h>\n")
        f.write(c_array("kReport", report))
        f.write(c_array("kConsole", console))
    floor = os.path.join(scratch, "floor")
    cc = os.environ.get("CC") or "cc"
    base = [cc, "-O2", "-I", scratch, "-o", floor, FLOOR_SOURCE]
    for link, flags in (("static", ["-static"]), ("dynamic", [])):
        done = subprocess.run(base + flags, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode == 0:
            return floor, link
        error = done.stderr.decode(errors="replace").strip()
    fail("cannot build the floor with %s: %s" % (cc, error))


def main(argv):
    if len(argv) not in (2, 3):
        fail("usage: python3 bench/whole_run.py build/vrl [pairs]")
    vrl = os.path.abspath(argv[1])
    if not os.access(vrl, os.X_OK):
        fail("%s is not a program" % argv[1])
    try:
        pairs = int(argv[2]) if len(argv) == 3 else 60
    except ValueError:
        pairs = 0
    if pairs < 1:
        fail("the number of pairs must be a whole number from 1")

    scratch = tempfile.mkdtemp(prefix="vrl-whole-run-")
    try:
        folder = os.path.join(scratch, "run")
        os.mkdir(folder)
        shutil.copyfile(DESCRIPTION, os.path.join(folder, "vrl.dat"))
        runner = Runner(folder)

        _, status = runner.run(vrl)
        if status != 0:
            fail("vrl ends with status %d on %s" % (status, DESCRIPTION))
        expected = runner.outputs()
        floor, link = build_floor(scratch, *expected)

        def timed(program, name):
            seconds, status = runner.run(program)
            if status != 0:
                fail("%s ends with status %d" % (name, status))
            if runner.outputs() != expected:
                fail("%s wrote other bytes than the first run of vrl" % name)
            return seconds

        for _ in range(WARM_UP_PAIRS):
            timed(vrl, "vrl")
            timed(floor, "the floor")
        vrl_times, floor_times, ratios = [], [], []
        for _ in range(pairs):
            v = timed(vrl, "vrl")
            f = timed(floor, "the floor")
            vrl_times.append(v)
            floor_times.append(f)
            ratios.append(v / f)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    report, console = expected
    print("whole run of %s on bench/whole_run.dat, answer 0: %d report bytes, %d console bytes"
          % (argv[1], len(report), len(console)))
    print("%d pairs, vrl then the floor (%s link), each through sh -c exec" % (pairs, link))
    print("vrl    median %.2f ms (%.2f to %.2f)"
          % (statistics.median(vrl_times) * 1e3, min(vrl_times) * 1e3, max(vrl_times) * 1e3))
    print("floor  median %.2f ms (%.2f to %.2f)"
          % (statistics.median(floor_times) * 1e3, min(floor_times) * 1e3, max(floor_times) * 1e3))
    print("ratio  median %.2f (per pair, vrl / floor)" % statistics.median(ratios))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
