# Descriptions read from files and texts, their values by record name, the
# checks of an assignment, copies, and the text written back.
import os
import subprocess
import sys

import numpy as np
import pytest

import vrl
from conftest import CASES, EXAMPLES, SOURCE, VRL, case_id, run

TRANSVERSE = SOURCE / "examples/transverse12/vrl.dat"


@pytest.mark.parametrize("path", CASES, ids=case_id)
def test_unchanged_text_is_the_file(path, tmp_path):
    d = vrl.Description.from_file(str(path))
    assert d.text().encode("utf-8", "surrogateescape") == path.read_bytes()
    d.write(str(tmp_path / "out.dat"))
    assert (tmp_path / "out.dat").read_bytes() == path.read_bytes()


def test_values_by_record_name():
    d = vrl.Description.from_file(TRANSVERSE)  # a str or an os.PathLike
    with pytest.raises(vrl.Error, match="^Description.from_file: expected a path$"):
        vrl.Description.from_file(3)
    assert (d.NTROU, d.NTESS) == (12, 21)
    for name in ("DTROU", "LBRUTE", "RREF"):
        a = getattr(d, name)
        assert a.dtype == np.float32 and a.shape == (12,), name
    assert d.KTROU.dtype == np.int32 and d.KTROU.shape == (12,)
    assert d.DOIGTE.dtype == np.int32 and d.DOIGTE.shape == (21, 12)
    assert d.RESERVE.shape == (4,)
    assert isinstance(d.VINT, np.float32) and d.VINT == np.float32("5.4e-05")
    assert isinstance(d.IANCHE, int)
    # The lists follow the counts.
    d.NTROU = 3
    assert d.DTROU.shape == (3,) and d.DOIGTE.shape == (21, 3)


def test_paths_that_are_not_utf8(tmp_path):
    # A name os.listdir gives with surrogates (a file named in Latin-1) is
    # the file of those bytes; its faults are vrl.Error naming it as given.
    folder = os.fsencode(tmp_path)
    with open(folder + b"/R\xe9 mineur.dat", "wb") as f:
        f.write(TRANSVERSE.read_bytes())
    with open(folder + b"/cibles \xe9.csv", "wb") as f:
        f.write(b"degree,target\n1,DO5\n")
    name = os.fsdecode(folder + b"/R\xe9 mineur.dat")
    d = vrl.Description.from_file(name)
    assert d.name == name and repr(d).startswith("<vrl.Description " + repr(name))
    targets = vrl.Targets.from_file(os.fsdecode(folder + b"/cibles \xe9.csv"))
    assert targets.name == os.fsdecode(folder + b"/cibles \xe9.csv")
    for missing in (os.fsdecode(folder + b"/absent \xff.dat"), type("P", (), {"__fspath__": lambda s: b"absent \xff.dat"})()):
        with pytest.raises(vrl.Error) as e:
            vrl.Description.from_file(missing)
        assert e.value.stream == os.fsdecode(os.fsencode(missing))
        assert str(e.value) == e.value.stream + ": cannot open (No such file or directory)"


def test_arrays_are_views_and_copies_are_independent():
    d = vrl.Description.from_file(str(TRANSVERSE))
    c = d.copy()
    d.DTROU[0] = 0.0031
    d.DOIGTE[2, 5] = 0
    d.VINT = 6e-5
    assert d.DTROU[0] == np.float32(0.0031) and d.DOIGTE[2, 5] == 0 and d.VINT == np.float32(6e-5)
    original = vrl.Description.from_file(str(TRANSVERSE))
    assert np.array_equal(c.DTROU, original.DTROU) and np.array_equal(c.DOIGTE, original.DOIGTE)
    assert c.VINT == original.VINT
    # In-place operators and the views of a view change the description too.
    d.LBRUTE *= 2
    d.DOIGTE[3][1:4] = 1
    d.KTROU[::2] += 1
    assert d.LBRUTE.tobytes() == (original.LBRUTE * np.float32(2)).tobytes()
    assert list(d.DOIGTE[3, 1:4]) == [1, 1, 1] and list(d.KTROU[::2]) == list(original.KTROU[::2] + 1)
    assert repr(d.RESERVE).startswith("array(")
    # A view keeps its description alive.
    view = vrl.Description.from_file(str(TRANSVERSE)).DTROU
    assert np.array_equal(view, original.DTROU)


def test_assignment_rounds_as_the_reader_does():
    # A value set from Python is the float the reader makes of the same
    # digits, whether given as a float, an int or an array.
    d = vrl.Description.from_file(str(TRANSVERSE))
    d.DTROU = [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.1, 1.2, 1]
    d.SEMB = 0.1
    text = d.text()
    e = vrl.Description.from_text(text)
    assert d.DTROU.tobytes() == e.DTROU.tobytes()
    assert d.SEMB == e.SEMB == np.float32("0.1")


BAD_ASSIGNMENTS = [
    ("DTROU", [0.001, 0.002], "description: DTROU: 2 given, NTROU is 12"),
    ("DTROU", np.zeros((12, 1)), "description: DTROU: 12 x 1 given, NTROU is 12"),
    ("DTROU", 0.001, "description: DTROU: a single value given, NTROU is 12"),
    ("DTROU", ["a"] * 12, "description: DTROU: expected real numbers, got <U1 values"),
    ("DTROU", "0.001", "description: DTROU: expected numbers, got a text"),
    ("KTROU", np.ones(12) * 1.5, "description: KTROU: expected integers, got float64 values"),
    ("KTROU", np.full(12, 2**40), "description: KTROU: 1099511627776 is beyond an int"),
    ("DOIGTE", np.zeros((12, 21), dtype=int), "description: DOIGTE: 12 x 21 given, NTESS x NTROU is 21 x 12"),
    ("RESERVE", [0, 0, 0], "description: RESERVE: 3 given, it holds 4 values"),
    ("VINT", "1e-4", "description: VINT: expected a real number, got str"),
    ("VINT", None, "description: VINT: expected a real number, got NoneType"),
    ("IDECAL", 1.0, "description: IDECAL: expected an integer, got float"),
    ("NTROU", 201, "description: too many holes: NTROU = 201 (at most 200)"),
    ("NTESS", 61, "description: too many degrees: NTESS = 61 (at most 60)"),
    ("NTROU", -1, "description: NTROU = -1: a count cannot be negative"),
    ("NTROU", 2**63, "description: too many holes: NTROU = 9223372036854775808 (at most 200)"),
    ("NTESS", -(2**64), "description: NTESS = -18446744073709551616: a count cannot be negative"),
    ("IDECAL", 2**63, "description: IDECAL: 9223372036854775808 is beyond an int"),
]


@pytest.mark.parametrize("name,value,message", BAD_ASSIGNMENTS, ids=[f"{n}-{i}" for i, (n, _, _) in enumerate(BAD_ASSIGNMENTS)])
def test_bad_assignment_is_refused_and_changes_nothing(name, value, message):
    d = vrl.Description.from_file(str(TRANSVERSE))
    before = d.text()
    with pytest.raises(vrl.Error) as e:
        setattr(d, name, value)
    assert str(e.value) == message
    assert (e.value.kind, e.value.stream, e.value.line) == ("invalid description", "description", 0)
    assert isinstance(e.value, ValueError)
    assert d.text() == before and d.NTROU == 12 and d.NTESS == 21


def test_counts_grow_and_shrink_keeping_values():
    d = vrl.Description.from_file(str(TRANSVERSE))
    original = d.copy()
    d.NTROU, d.NTESS = 3, 5
    d.NTROU, d.NTESS = 12, 21
    for name in ("DTROU", "LBRUTE", "RREF", "KTROU", "DOIGTE"):
        assert getattr(d, name).tobytes() == getattr(original, name).tobytes(), name
    # New holes and degrees start at zero, and the old ones keep their values.
    d.NTROU, d.NTESS = 14, 23
    assert list(d.DTROU[12:]) == [0, 0] and not d.DOIGTE[21:].any() and not d.DOIGTE[:, 12:].any()
    assert d.DOIGTE[:21, :12].tobytes() == original.DOIGTE.tobytes()
    assert d.DTROU[:12].tobytes() == original.DTROU.tobytes()
    d.DOIGTE[22, 13] = 1
    assert d.copy().DOIGTE[22, 13] == 1


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_memory_follows_the_holes_and_degrees():
    # 12 holes and 21 degrees: about 1.6 KiB of values, not a table sized
    # to the capacities (50 KiB).
    d = vrl.Description.from_file(str(TRANSVERSE))
    before = resident_bytes()
    copies = [d.copy() for _ in range(20000)]
    per_copy = (resident_bytes() - before) / len(copies)
    assert per_copy < 8192, f"{per_copy:.0f} bytes a description"


def test_count_beyond_capacity_message_is_evaluates():
    # The refusal of an assignment says what evaluate says of the same count.
    d = vrl.Description.from_file(str(TRANSVERSE))
    with pytest.raises(vrl.Error) as assigned:
        d.NTROU = vrl.MAX_HOLES + 1
    assert "at most %d" % vrl.MAX_HOLES in str(assigned.value)


BAD_FILES = [
    # name, text (None: no such file)
    ("missing.dat", None),
    ("bad_real.dat", "title\n1.2 1.4 1x 0 0 0 0\n"),
    ("short.dat", "title\n1.2 1.4\n"),
    ("too_many_holes.dat", "title\n1.2 1.4 101325 0 0 0 0\n4.3e-5\n201\n"),
    ("empty.dat", ""),
    # Bounded as the programs' reader is: a file of short lines beyond 64 MiB
    # (an endless line: test_endless_file_is_refused_in_bounded_memory).
    ("big.dat", "title\n" + "\n" * (65 << 20)),
]


@pytest.mark.parametrize("name,text", BAD_FILES, ids=[n for n, _ in BAD_FILES])
def test_bad_file_raises_the_programs_message(name, text, tmp_path):
    if text is not None:
        (tmp_path / name).write_text(text)
    status, _, err = run(VRL, "--input", name, "--report", "r.out", "--degree", "0", "--quiet", cwd=tmp_path)
    assert status == 1 and err.startswith("vrl: ")
    cwd = os.getcwd()
    os.chdir(tmp_path)
    try:
        with pytest.raises(vrl.Error) as from_file:
            vrl.Description.from_file(name)
    finally:
        os.chdir(cwd)
    assert "vrl: " + str(from_file.value) + "\n" == err
    assert from_file.value.stream == name
    assert err.startswith("vrl: %s" % name) and (from_file.value.line > 0) == (", line " in err)
    if text is not None:
        with pytest.raises(vrl.Error) as from_text:
            vrl.Description.from_text(text, name)
        assert str(from_text.value) == str(from_file.value)
        assert from_text.value.kind == from_file.value.kind


ENDLESS = """
import resource, sys, vrl
resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
try:
    vrl.Description.from_file("/dev/zero")
except vrl.Error as e:
    print(e)
except MemoryError:
    print("out of memory")
"""


def test_endless_file_is_refused_in_bounded_memory():
    # In a child held to 2 GiB, so that a reader without a bound fails
    # there instead of filling the machine's memory.
    child = subprocess.run([sys.executable, "-c", ENDLESS], capture_output=True, text=True, timeout=120,
                           env={**os.environ, "OPENBLAS_NUM_THREADS": "1"})
    status, _, err = run(VRL, "--input", "/dev/zero", "--report", os.devnull, "--degree", "0", "--quiet")
    assert status == 1
    assert "vrl: " + child.stdout == err == "vrl: /dev/zero, line 1: bad line (longer than 16777216 characters)\n"


def test_changed_text_rewrites_only_the_changed_records():
    path = SOURCE / "examples/pendant4/vrl.dat"
    d = vrl.Description.from_file(str(path))
    d.DTROU[1] = 0.0031
    d.SEMB = 3.6e-5
    lines = path.read_bytes().decode().split("\n")
    new = d.text().split("\n")
    changed = [k for k, (a, b) in enumerate(zip(lines, new)) if a != b]
    assert len(new) == len(lines) and len(changed) == 2
    assert new[changed[0]].split()[1] == "0.0031" and new[changed[1]].split()[-1] == "3.6e-05"
    again = vrl.Description.from_text(d.text())
    assert again.DTROU.tobytes() == d.DTROU.tobytes() and again.SEMB == d.SEMB


def test_pitch_and_fingering_changes_are_written():
    d = vrl.Description.from_file(str(TRANSVERSE))
    d.DIAPAS = 442.0
    d.DOIGTE[2, 5] = 1 - d.DOIGTE[2, 5]
    again = vrl.Description.from_text(d.text())
    assert again.DIAPAS == np.float32(442.0) and np.array_equal(again.DOIGTE, d.DOIGTE)


@pytest.mark.parametrize(
    "name,value", [("RREF", np.full(12, 0.011)), ("LBRUTE", np.full(12, 0.004)), ("GAIN", 0.7), ("RHO", 1.19)]
)
def test_every_record_of_reals_is_written(name, value):
    d = vrl.Description.from_file(str(TRANSVERSE))
    setattr(d, name, value)
    again = vrl.Description.from_text(d.text())
    assert np.asarray(getattr(again, name)).tobytes() == np.asarray(getattr(d, name)).tobytes()
    assert [n.cents for n in vrl.evaluate(again)] == [n.cents for n in vrl.evaluate(d)]


@pytest.mark.parametrize("name,value", [("NTESS", 5), ("KTROU", np.zeros(12, dtype=np.int32)), ("IDECAL", 2)])
def test_change_that_cannot_be_written_is_refused(name, value, tmp_path):
    d = vrl.Description.from_file(str(TRANSVERSE))
    setattr(d, name, value)
    with pytest.raises(vrl.Error, match="was changed") as e:
        d.text()
    assert f": cannot be written again: {name}" in str(e.value) and e.value.kind == "bad request"
    (tmp_path / "kept.dat").write_text("old")
    with pytest.raises(vrl.Error):
        d.write(str(tmp_path / "kept.dat"))
    assert (tmp_path / "kept.dat").read_text() == "old"
    # It still evaluates as it stands.
    assert len(vrl.evaluate(d)) == d.NTESS


def test_text_round_trip_keeps_other_bytes():
    text = "title \xe9t\xe9\r\n1.2 1.4 101325. 0 0 0 0\r\n" + (SOURCE / "examples/pendant4/vrl.dat").read_text().split("\n", 2)[2]
    d = vrl.Description.from_text(text.encode("latin-1"), "latin.dat")
    assert d.text().encode("utf-8", "surrogateescape") == text.encode("latin-1")
    assert d.name == "latin.dat"
