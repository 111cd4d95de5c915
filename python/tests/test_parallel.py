# Many variants at once: evaluate_many on threads, and evaluate from a pool of
# Python threads, each equal to the bit to one evaluate after another.
import concurrent.futures

import numpy as np
import pytest

import vrl
from conftest import SOURCE


def variants(count):
    base = vrl.Description.from_file(str(SOURCE / "examples/transverse12/vrl.dat"))
    rng = np.random.default_rng(7)
    out = []
    for _ in range(count):
        v = base.copy()
        v.DTROU = v.DTROU * rng.uniform(0.8, 1.2, v.NTROU).astype(np.float32)
        v.VINT = float(v.VINT) * rng.uniform(0.9, 1.1)
        out.append(v)
    return out


def serial(ds, degree=0):
    cents = np.array([[n.cents for n in vrl.evaluate(d, degree)] for d in ds], dtype=np.float32)
    hz = np.array([[n.sounding_hz for n in vrl.evaluate(d, degree)] for d in ds], dtype=np.float32)
    return cents, hz


@pytest.mark.parametrize("threads", [0, 1, 3, 64])
def test_evaluate_many_equals_serial(threads):
    ds = variants(40)
    cents, hz = vrl.evaluate_many(ds, threads=threads)
    want_cents, want_hz = serial(ds)
    assert cents.dtype == np.float32 and cents.shape == (40, 21)
    assert cents.tobytes() == want_cents.tobytes() and hz.tobytes() == want_hz.tobytes()


def test_evaluate_many_of_one_degree_and_of_none():
    ds = variants(5)
    cents, _ = vrl.evaluate_many(ds, degree=4)
    assert cents.tobytes() == serial(ds, 4)[0].tobytes()
    empty_cents, empty_hz = vrl.evaluate_many([])
    assert empty_cents.shape == (0, 0) and empty_hz.shape == (0, 0)


def test_thread_pool_over_variants_equals_serial():
    ds = variants(200)
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        parallel = list(pool.map(lambda d: [n.cents for n in vrl.evaluate(d)], ds))
    assert np.array(parallel, dtype=np.float32).tobytes() == serial(ds)[0].tobytes()


def test_evaluate_many_faults():
    ds = variants(3)
    short = ds[1].copy()
    short.NTESS = 5
    with pytest.raises(vrl.Error, match="description 1 has 5 notes, description 0 has 21"):
        vrl.evaluate_many([ds[0], short, ds[2]])
    with pytest.raises(vrl.Error, match="item 1 is not a vrl.Description"):
        vrl.evaluate_many([ds[0], "vrl.dat"])
    with pytest.raises(vrl.Error, match="threads"):
        vrl.evaluate_many(ds, threads=-1)
    # A degree beyond the scale: the error evaluate raises for it.
    with pytest.raises(vrl.Error) as many:
        vrl.evaluate_many(ds, degree=22)
    with pytest.raises(vrl.Error) as one:
        vrl.evaluate(ds[0], degree=22)
    assert str(many.value) == str(one.value)
