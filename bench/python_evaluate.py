#!/usr/bin/env python3
"""Times the Python module against the library it wraps, run by hand:

  PYTHONPATH=build/python /usr/bin/python3 bench/python_evaluate.py [build]

One vrl.evaluate of the 21-note example per call beside the library's own
evaluate per call, as a ratio taken side by side: rounds that alternate 200
vrl.evaluate calls with one evaluate_many of the same description 200 times
on one thread (the library's loop, nothing made for Python but two floats a
note), the median of the rounds' ratios, so that a load that comes and goes
falls on both alike (the library's time of build/bench/vrl_bench,
BM_EvaluateLargestExample, is printed beside it, from another process and
another moment); then evaluate_many of 10,000 variants on one thread and on every
core, as a speed-up against the number of cores; then vrl.evaluate of
1,000 variants (one call a task, then 50 calls a task) and vrl.tune of 120
from a ThreadPoolExecutor of one worker
and of a worker per core (the GIL released while each works).
"""
import json
import os
import pathlib
import statistics
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import vrl

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build"
EXAMPLE = ROOT / "examples/transverse12/vrl.dat"


def library_per_call():
    out = subprocess.run([str(BUILD / "bench/vrl_bench"), "--benchmark_filter=BM_EvaluateLargestExample$",
                          "--benchmark_format=json", "--benchmark_repetitions=5"],
                         capture_output=True, check=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return min(b["real_time"] for b in runs) * 1e-6  # microseconds


def pool_time(f, items, workers, repeats=3):
    with ThreadPoolExecutor(max_workers=workers) as pool:
        list(pool.map(f, items[:workers]))  # the workers started
        best = float("inf")
        for _ in range(repeats):
            start = time.perf_counter()
            assert len(list(pool.map(f, items))) == len(items)
            best = min(best, time.perf_counter() - start)
    return best


def main():
    d = vrl.Description.from_file(str(EXAMPLE))
    same = [d] * 200
    ratios, python, library = [], [], []
    for _ in range(40):
        start = time.perf_counter()
        for _ in range(len(same)):
            vrl.evaluate(d)
        python.append((time.perf_counter() - start) / len(same))
        start = time.perf_counter()
        vrl.evaluate_many(same, threads=1)
        library.append((time.perf_counter() - start) / len(same))
        ratios.append(python[-1] / library[-1])
    print(f"evaluate, 21 notes:  vrl.evaluate {statistics.median(python) * 1e6:8.1f} us   library "
          f"{statistics.median(library) * 1e6:8.1f} us   ratio {statistics.median(ratios):.2f} (median of 40 "
          f"rounds side by side; vrl_bench alone: {library_per_call() * 1e6:.1f} us)")

    rng = np.random.default_rng(1)
    variants = []
    for _ in range(10_000):
        v = d.copy()
        v.DTROU = v.DTROU * rng.uniform(0.9, 1.1, v.NTROU).astype(np.float32)
        variants.append(v)
    start = time.perf_counter()
    one, _ = vrl.evaluate_many(variants, threads=1)
    serial = time.perf_counter() - start
    start = time.perf_counter()
    every, _ = vrl.evaluate_many(variants)
    parallel = time.perf_counter() - start
    cores = os.cpu_count()
    assert one.tobytes() == every.tobytes()
    print(f"evaluate_many, 10,000 variants:  1 thread {serial:6.2f} s   {cores} threads {parallel:6.2f} s   "
          f"speed-up {serial / parallel:.1f} = {serial / parallel / cores:.2f} x the cores")

    # A pool of Python threads: each call releases the GIL while the library
    # works, but the pool's own bookkeeping holds it, so the work of a call
    # must outweigh that for the pool to scale.
    chunks = [variants[k:k + 50] for k in range(0, 1000, 50)]
    for what, f, items in (("vrl.evaluate", vrl.evaluate, variants[:1000]),
                           ("vrl.evaluate in chunks of 50", lambda c: [vrl.evaluate(v) for v in c], chunks),
                           ("vrl.tune", vrl.tune, variants[:120])):
        one, every = pool_time(f, items, 1), pool_time(f, items, cores)
        print(f"ThreadPoolExecutor, {what}, {len(items):,} tasks:  1 worker {one:6.3f} s   {cores} workers "
              f"{every:6.3f} s   speed-up {one / every:.1f} = {one / every / cores:.2f} x the cores")

if __name__ == "__main__":
    main()
