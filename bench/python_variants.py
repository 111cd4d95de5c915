#!/usr/bin/env python3
"""Times a parameter study through the Python module, run by hand or by a
driver:

  PYTHONPATH=build/python /usr/bin/python3 bench/python_variants.py [variants]

100,000 variants (by default) of the 21-note example, each with its own
hole diameters and volume, given to one vrl.evaluate_many(base, values)
call: the best of a few calls on every core and on one thread, the scaling
(the speed-up over the number of cores), the peak resident memory of the
call beyond its arrays (the values given and the results), and the
resident bytes of one vrl.Description of that example (100,000 copies).
Every result is the same to the bit whatever the thread count (checked).
One figure a line, as "name: value unit".
"""
import os
import pathlib
import sys
import time

import numpy as np

import vrl

ROOT = pathlib.Path(__file__).resolve().parents[1]
EXAMPLE = ROOT / "examples/transverse12/vrl.dat"


def resident():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def reset_peak():
    """Lowers the kernel's peak resident size of the process to its present
    size (Linux 4.0 and later)."""
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")


def peak():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmHWM in /proc/self/status")


def best(f, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        result = f()
        times.append(time.perf_counter() - start)
    return min(times), result


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 100_000
    cores = os.cpu_count()
    base = vrl.Description.from_file(str(EXAMPLE))
    rng = np.random.default_rng(1)
    values = {
        "DTROU": base.DTROU * rng.uniform(0.9, 1.1, (n, base.NTROU)),
        "VINT": float(base.VINT) * rng.uniform(0.95, 1.05, n),
    }

    # The memory first, while the process has not yet grown beyond it.
    reset_peak()
    before = resident()
    result = vrl.evaluate_many(base, values)
    arrays = sum(a.nbytes for a in (result.cents, result.sounding_hz, result.warning))
    beyond = max(peak() - before - arrays, 0)

    every, everywhere = best(lambda: vrl.evaluate_many(base, values), 5)
    one, alone = best(lambda: vrl.evaluate_many(base, values, threads=1), 3)
    assert everywhere.cents.tobytes() == alone.cents.tobytes() == result.cents.tobytes()
    assert everywhere.sounding_hz.tobytes() == alone.sounding_hz.tobytes()

    start = resident()
    copies = [base.copy() for _ in range(100_000)]
    per_description = (resident() - start) / len(copies)

    print(f"python_variants_all_cores: {every:.3f} s")
    print(f"python_variants_one_core: {one:.3f} s")
    print(f"python_variants_scaling: {one / every / cores:.2f} x_cores")
    print(f"python_variants_peak_memory: {beyond / 1e6:.1f} MB")
    print(f"python_description_bytes: {per_description:.0f} B")
    print(f"python_variants_count: {n} variants")
    print(f"python_variants_cores: {cores} cores")


if __name__ == "__main__":
    main()
