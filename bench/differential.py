#!/usr/bin/env python3
"""Runs two builds of vrl on the same generated descriptions and compares
every output byte for byte.

    bench/differential.py OLD_VRL NEW_VRL [--count 10000] [--seed 1] [--jobs N]

OLD_VRL of a given commit: VRL_COMPARE_BASE=DIR bench/compare.sh COMMIT
builds that commit in DIR and keeps it there (DIR/build/vrl), and measures
it against this tree's build on the way.

Each description is drawn at random (seeded, so a run can be repeated):
seven in ten are one of examples/ with every real moved by up to 10 %,
codes flipped and the coupling changed; the others are drawn whole, with
0 to 24 holes, 1 to 40 degrees, every hole class, the air jet, the reed
and other excitation codes, coupling gains of zero, small, negative and
ordinary size, phases, detuning slopes, and now and then a zero or a
huge value where the model divides, so that non-finite figures are
compared too. Each is run twice by each build: the plain run (vrl.dat
and the answer 0 at the console: the console and vrl.out compared) and
`vrl --degree 0 --json J --sweep --csv C --quiet` (the report, the JSON
with every swept sample and the CSV compared; the JSON writes each
float as the shortest decimal that reads back to it, so equal texts are
equal bits). The exit statuses and standard error must match too.

Prints one line per difference (at most 20, each with the file that
shows it kept under the work folder) and a closing line; exit status 0
when every output of every description is the same.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def real(rng, low, high):
    return f"{rng.uniform(low, high):.7g}"


def odd(rng, usual):
    """Mostly the usual value, now and then one the model cannot divide by."""
    r = rng.random()
    if r < 0.01:
        return "0."
    if r < 0.015:
        return "1.E30"
    if r < 0.02:
        return "-" + usual
    return usual


def example_texts():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "..", "examples")
    texts = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name, "vrl.dat")
        if os.path.exists(path):
            with open(path) as f:
                texts.append(f.read())
    return texts


EXAMPLES = example_texts()


def perturbed(rng, text):
    """An example with every real scaled by up to 10 % either way, now and
    then a 0 or 1 code flipped (a fingering, a hole class, the excitation)
    and the coupling replaced."""
    lines = text.split("\n")
    out = [lines[0]]
    gain = rng.choice((None, None, "0.", "0.000005", "-0.8", real(rng, 0.2, 3.0)))
    for line in lines[1:]:
        if not line or not (line[0].isdigit() or line[0] in "-."):
            out.append(line)
            continue
        tokens = line.split()
        excitation = len(tokens) >= 11 and tokens[0] in ("0", "1", "2") and "." in tokens[1]
        for i, t in enumerate(tokens):
            if any(c in t for c in ".Ee") and t[0] in "0123456789-.":
                try:
                    tokens[i] = f"{float(t) * rng.uniform(0.9, 1.1):.7g}"
                except ValueError:
                    pass
            elif t in ("0", "1") and rng.random() < 0.04:
                tokens[i] = "1" if t == "0" else "0"
        if excitation and gain is not None:
            tokens[1] = gain
        out.append(" ".join(tokens))
    return "\n".join(out)


def description(rng):
    if EXAMPLES and rng.random() < 0.7:
        return perturbed(rng, rng.choice(EXAMPLES))
    ntrou = rng.randint(0, 24)
    ntess = rng.randint(1, 40)
    idecal = rng.randint(-5, 20)
    lines = ["generated instrument %d holes %d degrees" % (ntrou, ntess), " c"]
    lines.append(f"{real(rng, 1.0, 1.3)} {real(rng, 1.3, 1.45)} {real(rng, 80000, 110000)} 0 0 0 0")
    lines += [" c", odd(rng, real(rng, 5e-6, 5e-4)), " c", str(ntrou), " c"]
    lines.append(" ".join(odd(rng, real(rng, 0.001, 0.012)) for _ in range(ntrou)))
    lines.append(" c")
    lines.append(" ".join(odd(rng, real(rng, 0.001, 0.006)) for _ in range(ntrou)))
    lines.append(" c")
    lines.append(" ".join(str(rng.choice((0, 1, 2))) for _ in range(ntrou)))
    lines.append(" c")
    lines.append(" ".join(odd(rng, real(rng, 0.001, 0.006)) for _ in range(ntrou)))
    lines += [" c", real(rng, 415, 466), " c", f"{ntess} {idecal}", " c"]
    for _ in range(ntess):
        lines.append(" ".join(str(rng.randint(0, 1)) for _ in range(ntrou)))
    lines.append(" c")
    lines.append(
        f"{odd(rng, real(rng, 0.003, 0.012))} {odd(rng, real(rng, 0.001, 0.008))} "
        f"{real(rng, -0.001, 0.002)} {odd(rng, real(rng, 1e-5, 1e-4))}")
    lines += [" c", " c"]
    ianche = rng.choice((0, 0, 0, 0, 1, 1, 2))
    gain = rng.choice(("1.", "0.", "0.000005", "-0.7", real(rng, 0.1, 3.0), real(rng, -3.0, 3.0)))
    phase = rng.choice(("0.", real(rng, -3.2, 3.2)))
    dvjet = rng.choice(("0.", real(rng, -10.0, 10.0)))
    lines.append(
        f"{ianche} {gain} {phase} {odd(rng, real(rng, 0.002, 0.02))} {odd(rng, real(rng, 0.002, 0.01))} "
        f"{odd(rng, real(rng, 0.1, 1.0))} {odd(rng, real(rng, 0.0003, 0.002))} {odd(rng, real(rng, 5, 40))} "
        f"{dvjet} {real(rng, 0.0, 0.1)} {real(rng, -0.01, 0.01)}")
    return "\n".join(lines) + "\n"


def run(vrl, folder, args, stdin):
    done = subprocess.run([vrl] + args, cwd=folder, input=stdin, capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def outputs(vrl, folder, text):
    """Every output of both runs of one build on one description, by name."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "vrl.dat"), "w") as f:
        f.write(text)
    got = {}
    status, out, err = run(vrl, folder, [], b"0\n")
    got["plain status"] = str(status).encode()
    got["plain console"] = out
    got["plain stderr"] = err
    with open(os.path.join(folder, "vrl.out"), "rb") as f:
        got["plain vrl.out"] = f.read()
    args = ["--input", "vrl.dat", "--report", "r.out", "--degree", "0", "--json", "r.json", "--sweep", "--csv",
            "r.csv", "--quiet"]
    status, out, err = run(vrl, folder, args, b"")
    got["options status"] = str(status).encode()
    got["options stdout"] = out
    got["options stderr"] = err
    for name in ("r.out", "r.json", "r.csv"):
        path = os.path.join(folder, name)
        got["options " + name] = open(path, "rb").read() if os.path.exists(path) else b"(none)"
    return got


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=max(1, min(8, (os.cpu_count() or 2) // 2)))
    parser.add_argument("--keep", help="folder for the descriptions that differ (default: a temporary one)")
    a = parser.parse_args()
    old, new = os.path.abspath(a.old), os.path.abspath(a.new)
    work = tempfile.mkdtemp(prefix="vrl-differential-")
    keep = a.keep or os.path.join(work, "differ")

    def one(i):
        text = description(random.Random(a.seed * 1000003 + i))
        folder = os.path.join(work, str(i % (4 * a.jobs)))
        before = outputs(old, os.path.join(folder, "old"), text)
        after = outputs(new, os.path.join(folder, "new"), text)
        differs = [name for name in before if before[name] != after.get(name)]
        finite = b'"otube": null' not in after["options r.json"]
        if differs:
            os.makedirs(keep, exist_ok=True)
            with open(os.path.join(keep, f"{i}.dat"), "w") as f:
                f.write(text)
        return i, differs, after["plain status"] == b"0", finite

    differing = 0
    ended_well = 0
    all_finite = 0
    with ThreadPoolExecutor(a.jobs) as pool:
        for i, differs, well, finite in pool.map(one, range(a.count)):
            ended_well += well
            all_finite += well and finite
            if differs:
                differing += 1
                if differing <= 20:
                    print(f"description {i} ({keep}/{i}.dat): differs in {', '.join(differs)}")
    print(f"{a.count} descriptions (seed {a.seed}), {ended_well} runs ending well, {all_finite} of them with a mode "
          f"for every note: {differing} differ between {a.old} and {a.new}")
    if differing == 0:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
