# Shared fixtures of the Python module's tests: the module just built (never
# another one found on the path), the programs it is checked against, and
# the descriptions of the repository.
import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import vrl

SOURCE = pathlib.Path(os.environ.get("VRL_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
VRL = os.environ.get("VRL_BINARY")
VRL_TUNE = os.environ.get("VRL_TUNE_BINARY")

module_dir = os.environ.get("VRL_PYTHON_MODULE_DIR")
if module_dir:
    assert pathlib.Path(vrl.__file__).parent.resolve() == pathlib.Path(module_dir).resolve(), vrl.__file__

EXAMPLES = sorted(p for p in (SOURCE / "examples").glob("*/vrl.dat"))
# Every description of the end-to-end cases, among them the numeric
# troubles (zero sizes, a negative window) whose results are not finite.
CASES = EXAMPLES + sorted((SOURCE / "programs/vrl/testdata").glob("*/vrl.dat")) + [
    SOURCE / "programs/vrl/testdata/eight_degrees.dat"
]


def case_id(path):
    return path.parent.name if path.name == "vrl.dat" else path.name


def run(program, *args, cwd=None):
    """Runs a program, returning (status, stdout bytes, stderr text)."""
    if program is None:
        pytest.fail("the program is not known: run the tests through ctest")
    done = subprocess.run([program, *map(str, args)], capture_output=True, cwd=cwd, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout, done.stderr.decode()


def vrl_json(path, *args):
    """vrl --json of a description, its reals kept as their digits."""
    status, out, err = run(VRL, "--input", path, "--report", os.devnull, "--quiet", "--json", "-", *args)
    assert status == 0, err
    return json.loads(out, parse_float=str, parse_int=int)


def bits(x):
    return np.float32(x).view(np.uint32)


def assert_real(digits, value, what):
    """A JSON real (its digits, or None for a value that is not finite)
    against the float32 the module gives, to the bit."""
    if digits is None:
        assert not np.isfinite(value), f"{what}: {value} where the JSON has null"
    else:
        assert isinstance(value, np.float32), f"{what}: {type(value)}"
        assert bits(np.float32(digits)) == bits(value), f"{what}: {value!r} against {digits}"


def assert_reals(digits_list, values, what):
    assert values.dtype == np.float32, what
    assert len(digits_list) == len(values), what
    for k, (digits, value) in enumerate(zip(digits_list, values)):
        assert_real(digits, value, f"{what}[{k}]")
