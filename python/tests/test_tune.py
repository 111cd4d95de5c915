# The tuner from Python against vrl-tune: the same tuned file, the same
# figures, the same refusals; and the tuned description read back by vrl.
import json
import re

import numpy as np
import pytest

import vrl
from conftest import EXAMPLES, SOURCE, VRL_TUNE, assert_real, bits, case_id, run, vrl_json

pytestmark = pytest.mark.skipif(VRL_TUNE is None, reason="built without the tuner")


def figures(doc):
    doc = dict(doc)
    doc["solve"] = {k: v for k, v in doc["solve"].items() if k != "milliseconds"}  # wall time
    return doc


def assert_same_figures(mine, theirs, what="report"):
    """Python figures (float32 reals) against JSON parsed with its digits."""
    if isinstance(theirs, dict):
        assert isinstance(mine, dict) and list(mine) == list(theirs), what
        for k in theirs:
            assert_same_figures(mine[k], theirs[k], f"{what}.{k}")
    elif isinstance(theirs, list):
        assert isinstance(mine, list) and len(mine) == len(theirs), what
        for k, (a, b) in enumerate(zip(mine, theirs)):
            assert_same_figures(a, b, f"{what}[{k}]")
    elif isinstance(mine, np.float32):  # the JSON writes an integral real as "2"
        assert_real(str(theirs), mine, what)
    else:
        assert mine == theirs and type(mine) is type(theirs), what


TARGETS = "degree,target,weight\n1,DO5,3\n2,,0\n4,-20c,2\n7,370Hz,0.5\n"

CASES = [
    # example, keyword arguments, the same on vrl-tune's command line
    # ("targets.csv" and "drills.txt" stand for files holding TARGETS and DRILLS)
    ("pendant4", {}, []),
    ("pendant4", {"vary": ("DTROU", "VINT"), "holes": [1, 3], "range": 1.5},
     ["--vary", "DTROU,VINT", "--holes", "1,3", "--range", "1.5"]),
    ("transverse12", {"vary": "SEMB,VINT"}, ["--vary", "SEMB,VINT"]),
    # The workshop: drill sizes under bounds, the worst note, targets with weights.
    ("pendant4", {"vary": "DTROU,VINT", "drills": 0.5, "bounds": {"DTROU(3)": (4, 6.5), "VINT": (30, 45)},
                  "min_diameter": 1.5},
     ["--vary", "DTROU,VINT", "--drills", "0.5", "--bound", "DTROU(3)=4:6.5", "--bound", "VINT=30:45",
      "--min-diameter", "1.5"]),
    ("transverse12", {"objective": "max", "max_diameter": 9, "bounds": ["DTROU(2)=3:4"]},
     ["--objective", "max", "--max-diameter", "9", "--bound", "DTROU(2)=3:4"]),
    ("pendant4", {"targets": "targets.csv", "temperament": "just", "tonic": "DO", "vary": "DTROU,SEMB"},
     ["--targets", "targets.csv", "--temperament", "just", "--tonic", "DO", "--vary", "DTROU,SEMB"]),
    ("reed", {"drills": "drills.txt", "objective": "max", "bounds": [("DTROU(1)", 2, 9)], "range": 3},
     ["--drills", "drills.txt", "--objective", "max", "--bound", "DTROU(1)=2:9", "--range", "3"]),
    # Played in warm breath: fitted in it, and the tuned file carries it.
    ("transverse12", {"air": {"T": 32, "RH": 100, "CO2": 4}, "vary": "SEMB,VINT"},
     ["--air", "T=32,RH=100,CO2=4", "--vary", "SEMB,VINT"]),
]
DRILLS = "# a small set\n2\n2.5\n3\n3.5\n4\n5\n6\n7\n8\n10\n"


def in_tmp(kwargs, args, tmp_path):
    """The case's files written, their names made paths in tmp_path."""
    (tmp_path / "targets.csv").write_text(TARGETS)
    (tmp_path / "drills.txt").write_text(DRILLS)
    files = {"targets.csv", "drills.txt"}
    kwargs = {k: str(tmp_path / v) if isinstance(v, str) and v in files else v for k, v in kwargs.items()}
    args = [str(tmp_path / a) if a in files else a for a in args]
    return kwargs, args


@pytest.mark.parametrize("example,kwargs,args", CASES, ids=[f"{e}-{i}" for i, (e, _, _) in enumerate(CASES)])
def test_tune_round_trip_through_the_programs(example, kwargs, args, tmp_path):
    path = SOURCE / "examples" / example / "vrl.dat"
    out = tmp_path / "tuned.dat"
    kwargs, args = in_tmp(kwargs, args, tmp_path)
    status, stdout, err = run(VRL_TUNE, "--input", path, "--output", out, "--json", "-", *args)
    assert status == 0, err
    doc = json.loads(stdout, parse_float=str)

    d = vrl.Description.from_file(str(path))
    before_text = d.text()
    t = vrl.tune(d, **kwargs)
    # The tuned text is vrl-tune's file, byte for byte; d is left as it was.
    assert t.description.text().encode("utf-8", "surrogateescape") == out.read_bytes()
    assert d.text() == before_text
    # The figures are those of vrl-tune's JSON.
    mine = t.report
    assert_same_figures(figures(mine), figures({k: v for k, v in doc.items() if k != "output"}))
    assert t.varied == doc["varied"]
    mine_json = json.loads(t.json(str(out)))
    assert figures(mine_json) | {"input": None} == figures(json.loads(stdout)) | {"input": None}
    # vrl reads the tuned file back to the cents of the fit.
    # (each note aiming at its target, when the fit had targets)
    aim_args = [a for i, a in enumerate(args)
                if a in ("--targets", "--temperament", "--tonic") or (i > 0 and args[i - 1] in ("--targets", "--temperament", "--tonic"))]
    after = vrl_json(out, "--degree", "0", *aim_args)["notes"]
    aims = {k: v for k, v in kwargs.items() if k in ("targets", "temperament", "tonic")}
    assert [bits(n.cents) for n in t.after] == [bits(n.cents) for n in vrl.evaluate(t.description, **aims)]
    for note, j in zip(t.after, after):
        assert_real(j["cents"], note.cents, f"degree {note.degree}")
    # Against the targets, the notes after are those evaluate gives the tuned file.
    if "targets" in kwargs or "temperament" in kwargs:
        target_kwargs = {k: kwargs[k] for k in ("targets", "temperament", "tonic") if k in kwargs}
        again = vrl.evaluate(t.description, **target_kwargs)
        assert [n.target_cents.tobytes() for n in t.after] == [n.target_cents.tobytes() for n in again]
        assert [n.weight for n in t.before] == [n.weight for n in again]
    assert t.sensitivity.shape == (d.NTESS, len(t.varied)) and t.found.dtype == np.float32


def test_tune_page_is_vrl_tunes(tmp_path):
    path = SOURCE / "examples/pendant4/vrl.dat"
    status, _, err = run(VRL_TUNE, "--input", path, "--output", tmp_path / "t.dat", "--html", tmp_path / "p.html",
                         "--quiet")
    assert status == 0, err
    assert vrl.tune(vrl.Description.from_file(str(path))).html().encode() == (tmp_path / "p.html").read_bytes()


# Each refusal with the message Python gives: vrl-tune's, naming the keyword
# arguments where vrl-tune names its options.
BAD = [
    ({"vary": "DTROU,LBRUTES"}, ["--vary", "DTROU,LBRUTES"],
     'vary: unknown value "LBRUTES" (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)'),
    ({"vary": ()}, ["--vary", ""],
     'vary: empty name in "" (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)'),
    ({"holes": [0]}, ["--holes", "0"], 'holes: "0" in "0" is not a hole number (holes count from 1)'),
    ({"holes": "3-1"}, ["--holes", "3-1"], 'holes: range "3-1" runs backwards'),
    ({"holes": [9]}, ["--holes", "9"], "holes names hole 9, but the description has holes 1 to 4"),
    ({"range": 1.0}, ["--range", "1.0"], 'range: "1.0" is not a factor above 1 (each value stays within [v/F, v*F])'),
    ({"range": "x"}, ["--range", "x"], 'range: "x" is not a factor above 1 (each value stays within [v/F, v*F])'),
    ({"objective": "worst"}, ["--objective", "worst"], 'objective: "worst" is not rms or max'),
    ({"unit": "ft"}, ["--unit", "ft"], 'unit: "ft" is not a length unit (expected m, cm, mm or in)'),
    ({"min_diameter": 0}, ["--min-diameter", "0"], 'min_diameter: "0" is not a positive number'),
    ({"min_diameter": 5, "max_diameter": 4.5}, ["--min-diameter", "5", "--max-diameter", "4.5"],
     "min_diameter must be below max_diameter"),
    ({"bounds": {"VINT": (30, 45)}}, ["--bound", "VINT=30:45"], "bounds names VINT, which is not varied"),
    ({"bounds": {"DTROU(1)": (5, 4)}}, ["--bound", "DTROU(1)=5:4"],
     'bounds: "DTROU(1)=5:4" has its lower limit not below its upper (expected NAME=LOW:HIGH, e.g. DTROU(3)=4:6.5 in '
     "mm or VINT=30:45 in cm3)"),
    ({"bounds": ["DTROU(1)=1:4", ("DTROU(1)", 2, 3)]}, ["--bound", "DTROU(1)=1:4", "--bound", "DTROU(1)=2:3"],
     "bounds: DTROU(1) is bounded twice"),
    ({"drills": 0}, ["--drills", "0"], 'drills: "0" is not a positive number'),
    ({"drills": "0.5", "bounds": {"DTROU(2)": (3.1, 3.4)}}, ["--drills", "0.5", "--bound", "DTROU(2)=3.1:3.4"],
     "no drill size lies within the bounds of DTROU(2) (0.0031 to 0.0034)"),
    ({"temperament": "nope"}, ["--temperament", "nope"],
     'temperament: unknown temperament "nope" (known: equal, just, pythagorean, meantone, werckmeister3, '
     "kirnberger3, vallotti)"),
    ({"temperament": "just", "tonic": "X"}, ["--temperament", "just", "--tonic", "X"],
     'tonic: bad note "X" (expected a note name as DO, F#, SIb)'),
]

# vrl-tune's option for each keyword argument a message names.
OPTIONS = {"vary": "--vary", "holes": "--holes", "range": "--range", "objective": "--objective", "unit": "--unit",
           "min_diameter": "--min-diameter", "max_diameter": "--max-diameter", "bounds": "--bound",
           "drills": "--drills", "temperament": "--temperament", "tonic": "--tonic", "force=True": "--force"}


def in_option_words(message):
    """The message as vrl-tune words it: the argument a message begins with, and
    those no English word spells (min_diameter, force=True), as its options."""
    first = re.match(r"(\w+)(?=[ :])", message)
    if first and first.group(1) in OPTIONS:
        message = OPTIONS[first.group(1)] + message[first.end():]
    for argument, option in OPTIONS.items():
        if "_" in argument or "=" in argument:
            message = message.replace(argument, option)
    return message


@pytest.mark.parametrize("kwargs,args,message", BAD, ids=[str(a) for _, a, _ in BAD])
def test_refusals_are_vrl_tunes_in_python_words(kwargs, args, message, tmp_path):
    path = SOURCE / "examples/pendant4/vrl.dat"
    status, _, err = run(VRL_TUNE, "--input", path, "--output", tmp_path / "t.dat", *args)
    assert status in (1, 2) and not (tmp_path / "t.dat").exists(), err
    with pytest.raises(vrl.Error) as e:
        vrl.tune(vrl.Description.from_file(str(path)), **kwargs)
    assert str(e.value) == message
    assert " --" not in str(e.value) and not str(e.value).startswith("--")
    if status == 2:
        assert err == "vrl-tune: " + in_option_words(message) + " (vrl-tune --help lists the options)\n"
        assert e.value.kind == "bad request"
    else:  # a request the fit cannot meet
        assert err == "vrl-tune: " + message + "\n"


def test_refusals_of_the_module():
    d = vrl.Description.from_file(str(SOURCE / "examples/pendant4/vrl.dat"))
    with pytest.raises(vrl.Error, match="holes chooses diameters: it needs DTROU in vary"):
        vrl.tune(d, vary="VINT", holes=[1])
    with pytest.raises(vrl.Error, match="expected names or numbers"):
        vrl.tune(d, holes=[1.5])
    d.NTESS = 0
    with pytest.raises(vrl.Error) as e:
        vrl.tune(d)
    assert e.value.kind == "cannot tune"
    with pytest.raises(vrl.Error, match="tonic needs temperament"):
        vrl.tune(d, tonic="DO")
    with pytest.raises(vrl.Error, match=r"bounds: the bounds of VINT are a pair \(low, high\)"):
        vrl.tune(d, vary="VINT", bounds={"VINT": 30})
    with pytest.raises(vrl.Error, match="drills: item 1, -2, is not a size in mm"):
        vrl.tune(d, drills=[1, -2])
    with pytest.raises(vrl.Error, match="drills: the sequence lists no size"):
        vrl.tune(d, drills=[])
    with pytest.raises(vrl.Error, match="min_diameter: expected a number, got bool"):
        vrl.tune(d, min_diameter=True)
    # What the user typed is quoted as typed, an option's name in it too.
    with pytest.raises(vrl.Error) as e:
        vrl.tune(d, vary="--unit")
    assert str(e.value) == 'vary: unknown value "--unit" (expected record names such as DTROU, VINT, SEMB, LBRUTE(3), GAIN)'


def test_drill_sizes_as_a_list_are_those_of_a_file(tmp_path):
    d = vrl.Description.from_file(str(SOURCE / "examples/pendant4/vrl.dat"))
    (tmp_path / "drills.txt").write_text(DRILLS)
    sizes = [float(x) for x in DRILLS.split("\n")[1:] if x]
    from_file = vrl.tune(d, drills=tmp_path / "drills.txt").report
    from_list = vrl.tune(d, drills=sizes).report
    assert from_file["drills"].pop("sizes") == f"the {len(sizes)} sizes of {tmp_path / 'drills.txt'}"
    assert from_list["drills"].pop("sizes") == f"the {len(sizes)} sizes given"
    assert_same_figures(figures(from_list), figures(from_file))


def test_implausible_description_is_refused_unless_forced(tmp_path):
    # The SI pendant read as millimetres is far too small in every size.
    path = SOURCE / "examples/pendant4/vrl.dat"
    status, _, err = run(VRL_TUNE, "--input", path, "--output", tmp_path / "t.dat", "--unit", "mm")
    assert status == 1 and not (tmp_path / "t.dat").exists()
    d = vrl.Description.from_file(str(path))
    warnings = vrl.plausibility(d, unit="mm")
    with pytest.raises(vrl.Error) as e:
        vrl.tune(d, unit="mm")
    assert err == "".join(f"vrl-tune: warning: {w}\n" for w in warnings) + f"vrl-tune: {in_option_words(str(e.value))}\n"
    assert str(e.value) == f"{path}: {len(warnings)} implausible values, not fitted (force=True fits it anyway)"
    assert e.value.kind == "cannot tune"

    status, stdout, err = run(VRL_TUNE, "--input", path, "--output", tmp_path / "t.dat", "--unit", "mm", "--force",
                              "--json", "-")
    assert status == 0, err
    doc = json.loads(stdout, parse_float=str)
    t = vrl.tune(d, unit="mm", force=True)
    assert t.report["warnings"] == [str(w) for w in warnings] == doc["warnings"]
    assert_same_figures(figures(t.report), figures({k: v for k, v in doc.items() if k != "output"}))
    assert t.description.text().encode("utf-8", "surrogateescape") == (tmp_path / "t.dat").read_bytes()


def test_tune_page_against_targets_is_vrl_tunes(tmp_path):
    path = SOURCE / "examples/diatonic6/vrl.dat"
    targets = SOURCE / "examples/diatonic6/targets.csv"
    status, _, err = run(VRL_TUNE, "--input", path, "--output", tmp_path / "t.dat", "--html", tmp_path / "p.html",
                         "--targets", targets, "--range", "3", "--quiet")
    assert status == 0, err
    t = vrl.tune(vrl.Description.from_file(str(path)), targets=targets, range=3)
    assert t.html().encode() == (tmp_path / "p.html").read_bytes()
    assert max(abs(float(n.target_cents)) for n in t.after) < 0.001
