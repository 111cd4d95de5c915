#!/usr/bin/env python3
"""Times the Python module against the library it wraps, run by hand:

  PYTHONPATH=build/python /usr/bin/python3 bench/python_evaluate.py [build]

One vrl.evaluate of the 21-note example per call beside the library's own
evaluate per call (build/bench/vrl_bench, BM_EvaluateLargestExample), as a
ratio; then evaluate_many of 10,000 variants on one thread and on every
core, as a speed-up against the number of cores.
"""
import json
import os
import pathlib
import subprocess
import sys
import time

import numpy as np

import vrl

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build"
EXAMPLE = ROOT / "examples/transverse12/vrl.dat"


def best_per_call(f, calls, repeats=7):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        for _ in range(calls):
            f()
        best = min(best, (time.perf_counter() - start) / calls)
    return best


def library_per_call():
    out = subprocess.run([str(BUILD / "bench/vrl_bench"), "--benchmark_filter=BM_EvaluateLargestExample$",
                          "--benchmark_format=json", "--benchmark_repetitions=5"],
                         capture_output=True, check=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return min(b["real_time"] for b in runs) * 1e-6  # microseconds


def main():
    d = vrl.Description.from_file(str(EXAMPLE))
    python = best_per_call(lambda: vrl.evaluate(d), 500)
    library = library_per_call()
    print(f"evaluate, 21 notes:  vrl.evaluate {python * 1e6:8.1f} us   library {library * 1e6:8.1f} us   "
          f"ratio {python / library:.2f}")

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


if __name__ == "__main__":
    main()
