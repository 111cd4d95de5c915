#!/usr/bin/env python3
"""One table of the speed figures of two builds, measured side by side.

    bench/compare.py --base BASE_BUILD --new NEW_BUILD --base-source DIR --source DIR [--rounds 5]

bench/compare.sh builds the base from a git commit and calls this. Every
row is measured in rounds that alternate the two builds (base then new,
new then base), each round paired, and the table gives each build's
median and the median of the per-round ratios new / base (below 1: the new
build is faster). A row whose program, file or figure one build lacks is
shown with "-" and a note. The machine's load (/proc/loadavg) is printed
before and after: a shared machine moves every figure.

Rows: the quiet note and the 21-note evaluation (Google Benchmark in
bench/vrl_bench), vrl-finger's whole process on bench/finger16.dat and
bench/finger12.dat, the designer page's re-evaluations (as the browser
test prints them), the lines of bench/python_variants.py, the start of
each program (--version), and the instructions of vrl's plain run and of
its options run (valgrind's callgrind, a count that does not depend on the
load).
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def median(values):
    return statistics.median(values) if values else None


class Table:
    def __init__(self):
        self.rows = []
        self.notes = []

    def add(self, name, unit, base, new, ratios=None):
        """base and new: lists of samples (or empty). ratios: per-round new/base."""
        b, n = median(base), median(new)
        if ratios is None and b and n:
            ratios = [n / b]
        self.rows.append((name, unit, b, n, median(ratios) if ratios else None))

    def note(self, text):
        self.notes.append(text)

    def print(self):
        def fmt(v):
            if v is None:
                return "-"
            if v >= 100:
                return f"{v:,.0f}"
            if v >= 10:
                return f"{v:.1f}"
            return f"{v:.3g}"
        print("| figure | unit | base | new | new / base |")
        print("|---|---|---:|---:|---:|")
        for name, unit, b, n, r in self.rows:
            print(f"| {name} | {unit} | {fmt(b)} | {fmt(n)} | {'-' if r is None else f'{r:.2f}'} |")
        for text in self.notes:
            print(f"- {text}")


def rounds(count, measure_base, measure_new):
    """count alternating rounds; returns base samples, new samples, per-round ratios."""
    base, new, ratios = [], [], []
    for i in range(count):
        order = [("b", measure_base), ("n", measure_new)]
        if i % 2:
            order.reverse()
        got = {}
        for key, measure in order:
            got[key] = measure()
        if got["b"] is None or got["n"] is None:
            return [v for v in base + [got["b"]] if v is not None], [v for v in new + [got["n"]] if v is not None], []
        base.append(got["b"])
        new.append(got["n"])
        ratios.append(got["n"] / got["b"])
    return base, new, ratios


def bench_figure(build, name, repetitions=3):
    """The median real time (µs) of one Google Benchmark of build/bench/vrl_bench."""
    program = os.path.join(build, "bench", "vrl_bench")
    if not os.path.exists(program):
        return None
    out = subprocess.run([program, f"--benchmark_filter=^{name}$", f"--benchmark_repetitions={repetitions}",
                          "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                         capture_output=True, text=True)
    try:
        for b in json.loads(out.stdout)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
                return b["real_time"] * scale
    except (ValueError, KeyError):
        return None
    return None


def process_ms(argv, cwd, repeat=1):
    """The best wall time (ms) of repeat runs of a whole process, or None when it fails."""
    best = None
    for _ in range(repeat):
        t = time.perf_counter()
        done = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ms = (time.perf_counter() - t) * 1e3
        if done.returncode != 0:
            return None
        best = ms if best is None else min(best, ms)
    return best


def instructions(argv, cwd, stdin):
    if shutil.which("valgrind") is None:
        return None
    out_file = os.path.join(cwd, "callgrind.out")
    done = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}"] + argv, cwd=cwd,
                          input=stdin, capture_output=True)
    m = re.search(rb"Collected : (\d+)", done.stderr)
    return int(m.group(1)) if m else None


def designer_figures(build, source, work):
    """The browser test's printed re-evaluation figures (ms) of one build's page."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "designer", "tests", "designer_test.mjs")
    node = shutil.which("node")
    if node is None or not os.path.exists(script):
        return {}
    done = subprocess.run([node, script, "--vrl", os.path.join(build, "vrl"), "--source", source, "--work", work],
                          capture_output=True, text=True, timeout=600)
    figures = {}
    for line in done.stdout.splitlines():
        m = re.search(r"re-evaluation after an input \(21 notes[^)]*\): ([0-9.]+) ms", line)
        if m:
            figures["21"] = float(m.group(1))
        m = re.search(r"re-evaluation after an input \(60 notes x 200 holes[^)]*\): ([0-9.]+) ms", line)
        if m:
            figures["60x200"] = float(m.group(1))
    return figures


def build_python(build):
    """The Python the build's module was made for (its CMake cache says), else this one."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("Python3_EXECUTABLE:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return sys.executable


def python_lines(build, script):
    """name -> (value, unit) from the `name: value unit` lines of a Python script run on a build's module."""
    env = dict(os.environ, PYTHONPATH=os.path.join(build, "python"))
    done = subprocess.run([build_python(build), script], env=env, capture_output=True, text=True, timeout=900)
    if done.returncode != 0:
        return None
    got = {}
    for line in done.stdout.splitlines():
        m = re.match(r"^\s*([^:]+):\s*([-+0-9.eE]+)\s*(\S*)\s*$", line)
        if m:
            got[m.group(1).strip()] = (float(m.group(2)), m.group(3))
    return got


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--base", required=True, help="the base build folder")
    parser.add_argument("--new", required=True, help="the new build folder")
    parser.add_argument("--base-source", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--label", default="")
    a = parser.parse_args()
    # The programs run in a scratch folder: every folder as an absolute path.
    for name in ("base", "new", "base_source", "source"):
        setattr(a, name, os.path.abspath(getattr(a, name)))
    here = os.path.abspath(a.source)
    work = tempfile.mkdtemp(prefix="vrl-compare-")
    t = Table()
    print(f"base: {a.base}  new: {a.new}  {a.label}")
    print(f"load (1, 5, 15 min) before: {load()}")

    b, n, r = rounds(a.rounds, lambda: bench_figure(a.base, "BM_EvaluateNoteQuiet"),
                     lambda: bench_figure(a.new, "BM_EvaluateNoteQuiet"))
    t.add("one note, 15 holes, quiet (BM_EvaluateNoteQuiet)", "µs", b, n, r)
    b, n, r = rounds(a.rounds, lambda: bench_figure(a.base, "BM_EvaluateLargestExample"),
                     lambda: bench_figure(a.new, "BM_EvaluateLargestExample"))
    t.add("the 21-note example evaluated (BM_EvaluateLargestExample)", "µs", b, n, r)

    for name in ("finger16", "finger12"):
        dat = os.path.join(here, "bench", name + ".dat")
        if not os.path.exists(dat):
            t.note(f"vrl-finger on bench/{name}.dat: skipped (no such file in this tree)")
            continue
        runs = lambda build: (lambda: process_ms([os.path.join(build, "vrl-finger"), "--input", dat, "--quiet"],
                                                 work, 3))
        b, n, r = rounds(a.rounds, runs(a.base), runs(a.new))
        t.add(f"vrl-finger --quiet, bench/{name}.dat, whole process, every core", "ms", b, n, r)

    page = {}
    for side, build, source in (("base", a.base, a.base_source), ("new", a.new, here)):
        folder = os.path.join(work, "designer-" + side)
        page[side] = designer_figures(build, source, folder) if os.path.exists(os.path.join(build, "vrl")) else {}
    for key, name in (("21", "designer page: re-evaluation of the 21-note example"),
                      ("60x200", "designer page: re-evaluation of 60 notes x 200 holes")):
        b, n = page["base"].get(key), page["new"].get(key)
        t.add(name, "ms", [b] if b else [], [n] if n else [])
    if not page["new"]:
        t.note("designer page: skipped (no node, or the browser test printed no figure)")
    elif not page["base"].get("60x200"):
        t.note("designer page: the base's page was timed by this tree's browser test; a figure it does not print is -")

    variants = os.path.join(here, "bench", "python_variants.py")
    if os.path.exists(variants):
        got = {side: python_lines(build, variants) for side, build in (("base", a.base), ("new", a.new))}
        for name, (value, unit) in (got["new"] or {}).items():
            base_value = (got["base"] or {}).get(name)
            t.add(f"python_variants.py: {name}", unit, [base_value[0]] if base_value else [], [value])
        if got["new"] is None:
            t.note("bench/python_variants.py failed on the new build's module (is it built, with numpy?): no rows")
        if got["base"] is None:
            t.note("bench/python_variants.py failed on the base's module (a feature it lacks): its column is -")
    else:
        t.note("bench/python_variants.py: skipped (no such file in this tree)")

    def start(build, program):
        path = os.path.join(build, program)
        return lambda: process_ms([path, "--version"], work, 5) if os.path.exists(path) else None

    for program in ("vrl", "vrl-tune", "vrl-finger"):
        b, n, r = rounds(max(a.rounds, 9), start(a.base, program), start(a.new, program))
        t.add(f"{program} --version, whole process (best of 5 a round)", "ms", b, n, r)
    for program in ("vrl-tune", "vrl-finger"):
        # Each build's program against its own vrl, paired in alternating rounds.
        paired = {}
        for side, build in (("base", a.base), ("new", a.new)):
            _, _, ratios = rounds(max(a.rounds, 9), start(build, "vrl"), start(build, program))
            paired[side] = median(ratios)
        t.add(f"{program} --version / vrl --version, same build, paired", "ratio",
              [paired["base"]] if paired["base"] else [], [paired["new"]] if paired["new"] else [])

    example = os.path.join(work, "example")
    os.makedirs(example, exist_ok=True)
    shutil.copy(os.path.join(here, "examples", "transverse12", "vrl.dat"), example)
    counts = {}
    for side, build in (("base", a.base), ("new", a.new)):
        vrl = os.path.join(build, "vrl")
        counts[side] = {
            "plain": instructions([vrl], example, b"0\n"),
            "options": instructions([vrl, "--degree", "0", "--quiet"], example, b""),
            "json": instructions([vrl, "--degree", "0", "--quiet", "--json", "r.json"], example, b""),
        }
    for key, name in (("plain", "vrl, plain run of examples/transverse12 (answer 0)"),
                      ("options", "vrl --degree 0 --quiet"), ("json", "vrl --degree 0 --quiet --json F")):
        b, n = counts["base"][key], counts["new"][key]
        t.add(f"instructions: {name}", "M", [b / 1e6] if b else [], [n / 1e6] if n else [])
    for side in ("base", "new"):
        c = counts[side]
        if all(c.values()):
            own = c["json"] / (c["plain"] + (c["json"] - c["options"]))
            t.note(f"{side}: --json run / (plain run + its JSON, the --json run less the run without it) = {own:.2f}")
    if all(counts["base"].values()) and all(counts["new"].values()):
        before_json = counts["base"]["json"] - counts["base"]["options"]
        t.note(f"new --json run / (new plain run + the base's JSON) = "
               f"{counts['new']['json'] / (counts['new']['plain'] + before_json):.2f}")

    t.print()
    print(f"load (1, 5, 15 min) after: {load()}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
