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


# --- Variants of one description: evaluate_many(base, values).

N = 24


def variant_values(base, rng):
    """Tables of values that vary, each with what evaluate is given
    besides (targets and temperament)."""
    holes, degrees = base.NTROU, base.NTESS
    fingering = np.repeat(base.DOIGTE[None], N, axis=0)
    fingering[:, :, 0] = rng.integers(0, 2, (N, degrees))
    return [
        ({"DTROU": base.DTROU * rng.uniform(0.8, 1.2, (N, holes)), "VINT": float(base.VINT) * rng.uniform(0.9, 1.1, N)}, {}),
        ({"DOIGTE": fingering, "KTROU": np.repeat(base.KTROU[None], N, axis=0), "IANCHE": np.zeros(N, dtype=np.int64)}, {}),
        ({"SEMB": float(base.SEMB) * rng.uniform(0.5, 2.0, N)}, {"temperament": "just"}),
        ({"DIAPAS": rng.uniform(430, 450, N), "LBRUTE": base.LBRUTE * rng.uniform(0.5, 3, (N, holes))}, {"temperament": "meantone"}),
        # The scale moves under targets a file gives (hertz, a note, cents).
        ({"IDECAL": rng.integers(-3, 4, N), "DCOL": float(base.DCOL) * rng.uniform(0.8, 1.2, N)},
         {"targets": vrl.Targets.from_text("degree,target\n1,DO5\n3,523.25Hz\n4,-13.7c\n")}),
        # The reed and the jet in turn, and variants without a mode (NaN,
        # a volume of zero) between the others: none leaves a trace on the
        # variants after it.
        ({"IANCHE": rng.integers(0, 2, N), "VINT": float(base.VINT) * np.where(np.arange(N) % 5 == 0, np.nan, 1.0),
          "GAIN": np.where(np.arange(N) % 7 == 3, 0.0, float(base.GAIN))}, {}),
    ]


def one_by_one(base, values, degree=0, **kwargs):
    """Each variant as a copy of base with its values assigned, evaluated
    alone: cents (against the targets when given), sounding_hz, warnings."""
    n = len(next(iter(values.values())))
    rows = []
    for i in range(n):
        c = base.copy()
        for name, array in values.items():
            setattr(c, name, array[i])
        rows.append(vrl.evaluate(c, degree, **kwargs))
    key = (lambda note: note.target_cents) if kwargs else (lambda note: note.cents)
    cents = np.array([[key(note) for note in notes] for notes in rows], dtype=np.float32)
    hz = np.array([[note.sounding_hz for note in notes] for notes in rows], dtype=np.float32)
    warnings = [[note.warning for note in notes] for notes in rows]
    return cents, hz, warnings


@pytest.mark.parametrize("threads", [1, 3, 0])
def test_variants_equal_copies_evaluated_one_by_one(threads):
    base = vrl.Description.from_file(str(SOURCE / "examples/transverse12/vrl.dat"))
    before = base.text()
    for values, kwargs in variant_values(base, np.random.default_rng(11)):
        got = vrl.evaluate_many(base, values, threads=threads, **kwargs)
        cents, hz, warnings = one_by_one(base, values, **kwargs)
        assert got.cents.shape == (N, 21) and got.cents.dtype == np.float32 and len(got) == N, values.keys()
        assert got.cents.tobytes() == cents.tobytes() and got.sounding_hz.tobytes() == hz.tobytes(), values.keys()
        assert [[vrl.Variants.WARNINGS[code] for code in row] for row in got.warning] == warnings
        assert list(got.degrees) == list(range(1, 22))
    assert base.text() == before


def test_variants_of_one_degree_warnings_and_none():
    base = vrl.Description.from_file(str(SOURCE / "examples/transverse12/vrl.dat"))
    # Holes far too small for some variants: notes without a mode are
    # warned of, not dropped.
    values = {"DTROU": base.DTROU * np.linspace(1e-3, 1, 8)[:, None]}
    got = vrl.evaluate_many(base, values, degree=21)
    cents, hz, warnings = one_by_one(base, values, 21)
    assert got.cents.shape == (8, 1) and list(got.degrees) == [21]
    assert got.cents.tobytes() == cents.tobytes() and got.sounding_hz.tobytes() == hz.tobytes()
    assert [[vrl.Variants.WARNINGS[c] for c in row] for row in got.warning] == warnings
    assert any(w != [None] for w in warnings)
    empty = vrl.evaluate_many(base, {"VINT": np.zeros(0)})
    assert empty.cents.shape == (0, 21) and empty.warning.dtype == np.uint8


VARIANT_FAULTS = [
    ({"NTROU": [3]}, {}, 'evaluate_many: values["NTROU"]: the counts do not vary (every variant has the holes and degrees of base)'),
    ({"FOO": [3]}, {}, 'evaluate_many: values["FOO"]: not a record that can vary (these can: DTROU, LBRUTE, RREF, KTROU, '
     "DOIGTE, VINT, SEMB, DCOL, LCOL, DLEMB0, DIAPAS, IDECAL, IANCHE, GAIN, PHASE, BJET, LJET, KJET, HJET, VJET, DVJET, "
     "LEVRES, PAREMB, RHO, GAMMA, PATM)"),
    ({"DTROU": np.zeros((5, 3))}, {}, 'evaluate_many: values["DTROU"]: 5 x 3 given, expected 5 x 12 (variants x NTROU)'),
    ({"DOIGTE": np.zeros((5, 12, 21), dtype=int)}, {},
     'evaluate_many: values["DOIGTE"]: 5 x 12 x 21 given, expected 5 x 21 x 12 (variants x NTESS x NTROU)'),
    ({"VINT": np.zeros(5), "SEMB": np.zeros(4)}, {}, 'evaluate_many: values["SEMB"]: 4 given, expected 5 (variants)'),
    ({"VINT": 1e-4}, {}, 'evaluate_many: values["VINT"]: a single value given, expected one per variant'),
    ({"VINT": "1e-4"}, {}, 'evaluate_many: values["VINT"]: expected numbers, got a text'),
    ({"KTROU": np.ones((5, 12)) * 1.5}, {}, 'evaluate_many: values["KTROU"]: expected integers, got float64 values'),
    ({"IDECAL": [2**40]}, {}, 'evaluate_many: values["IDECAL"]: 1099511627776 is beyond an int'),
    ({}, {}, "evaluate_many: values: no record given"),
    ([("VINT", [1])], {}, "evaluate_many: values: expected a mapping of record names to arrays, got list"),
    (type("Pairs", (dict,), {"items": lambda self: [["VINT", [1]]]})(), {},
     "evaluate_many: values: items() gave ['VINT', [1]], expected pairs (record name, array)"),
    (type("Pairs", (dict,), {"items": lambda self: [("VINT",)]})(), {},
     "evaluate_many: values: items() gave ('VINT',), expected pairs (record name, array)"),
    ({"VINT": [1e-4]}, {"threads": -1}, "threads: -1 (0: every core)"),
]


@pytest.mark.parametrize("values,kwargs,message", VARIANT_FAULTS, ids=[m.split(":")[1].strip() + str(i) for i, (_, _, m) in enumerate(VARIANT_FAULTS)])
def test_variants_faults(values, kwargs, message):
    base = vrl.Description.from_file(str(SOURCE / "examples/transverse12/vrl.dat"))
    with pytest.raises(vrl.Error) as e:
        vrl.evaluate_many(base, values, **kwargs)
    assert str(e.value) == message and e.value.kind == "bad request"


def test_variants_of_a_base_changed_while_the_values_are_read():
    # Reading the values runs Python code (a mapping's items, an object's
    # __array__) that may change base's counts: the fingering checked
    # against 12 holes is not written into a base of 1 (out of its rows).
    base = vrl.Description.from_file(str(SOURCE / "examples/transverse12/vrl.dat"))

    class Shrinking(dict):
        def items(self):
            yield "DOIGTE", np.tile(base.DOIGTE, (2, 1, 1))
            base.NTROU = 1

    with pytest.raises(vrl.Error) as e:
        vrl.evaluate_many(base, Shrinking())
    assert str(e.value) == (
        'evaluate_many: base changed while the values were read: values["DOIGTE"] was checked against NTROU 12, '
        "base now has 1")
    assert e.value.kind == "bad request"

    class Growing:
        def __init__(self, degrees):
            self.degrees = degrees

        def __array__(self, dtype=None, copy=None):
            base.NTESS = self.degrees
            return np.zeros(2)

    # The hole lists do not depend on NTESS: a change of it is taken.
    base.NTROU = 12
    got = vrl.evaluate_many(base, {"DTROU": np.tile(base.DTROU, (2, 1)), "VINT": Growing(30)})
    assert got.cents.shape == (2, 30)
    with pytest.raises(vrl.Error, match=r'values\["DOIGTE"\] was checked against NTESS 30, base now has 31$'):
        vrl.evaluate_many(base, {"DOIGTE": np.tile(base.DOIGTE, (2, 1, 1)), "VINT": Growing(31)})


def test_variants_beyond_the_memory():
    # A broadcast array takes no memory until it is copied: far more
    # variants than the memory holds raise numpy's MemoryError.
    base = vrl.Description.from_file(str(SOURCE / "examples/transverse12/vrl.dat"))
    for values in ({"VINT": np.broadcast_to(np.float32(1e-4), (10**14,))},
                   {"KTROU": np.broadcast_to(base.KTROU.astype(np.int64), (10**13, 12))},
                   {"IDECAL": np.broadcast_to(np.uint64(0), (10**14,))}):
        with pytest.raises(MemoryError):
            vrl.evaluate_many(base, values)


def test_variants_degree_fault_and_wrong_calls():
    base = vrl.Description.from_file(str(SOURCE / "examples/transverse12/vrl.dat"))
    with pytest.raises(vrl.Error) as many:
        vrl.evaluate_many(base, {"VINT": [1e-4]}, degree=22)
    with pytest.raises(vrl.Error) as one:
        vrl.evaluate(base, degree=22)
    assert str(many.value) == str(one.value)
    for call in (lambda: vrl.evaluate_many(base), lambda: vrl.evaluate_many()):
        with pytest.raises(vrl.Error, match="expected a sequence of vrl.Description, or a vrl.Description and a mapping"):
            call()
