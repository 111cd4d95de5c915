# The tuner from Python against vrl-tune: the same tuned file, the same
# figures, the same refusals; and the tuned description read back by vrl.
import json

import numpy as np
import pytest

import vrl
from conftest import EXAMPLES, SOURCE, VRL_TUNE, assert_real, case_id, run, vrl_json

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


CASES = [
    # example, keyword arguments, the same on vrl-tune's command line
    ("pendant4", {}, []),
    ("pendant4", {"vary": ("DTROU", "VINT"), "holes": [1, 3], "range": 1.5},
     ["--vary", "DTROU,VINT", "--holes", "1,3", "--range", "1.5"]),
    ("transverse12", {"vary": "SEMB,VINT"}, ["--vary", "SEMB,VINT"]),
]


@pytest.mark.parametrize("example,kwargs,args", CASES, ids=[f"{e}-{i}" for i, (e, _, _) in enumerate(CASES)])
def test_tune_round_trip_through_the_programs(example, kwargs, args, tmp_path):
    path = SOURCE / "examples" / example / "vrl.dat"
    out = tmp_path / "tuned.dat"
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
    assert_same_figures(figures(mine), figures({k: doc[k] for k in mine}))
    assert t.varied == doc["varied"]
    mine_json = json.loads(t.json(str(out)))
    assert figures(mine_json) | {"input": None} == figures(json.loads(stdout)) | {"input": None}
    # vrl reads the tuned file back to the cents of the fit.
    after = vrl_json(out, "--degree", "0")["notes"]
    assert [n.cents for n in t.after] == [n.cents for n in vrl.evaluate(t.description)]
    for note, j in zip(t.after, after):
        assert_real(j["cents"], note.cents, f"degree {note.degree}")
    assert t.sensitivity.shape == (d.NTESS, len(t.varied)) and t.found.dtype == np.float32


def test_tune_page_is_vrl_tunes(tmp_path):
    path = SOURCE / "examples/pendant4/vrl.dat"
    status, _, err = run(VRL_TUNE, "--input", path, "--output", tmp_path / "t.dat", "--html", tmp_path / "p.html",
                         "--quiet")
    assert status == 0, err
    assert vrl.tune(vrl.Description.from_file(str(path))).html().encode() == (tmp_path / "p.html").read_bytes()


BAD = [
    ({"vary": "DTROU,LBRUTES"}, ["--vary", "DTROU,LBRUTES"]),
    ({"vary": ()}, ["--vary", ""]),
    ({"holes": [0]}, ["--holes", "0"]),
    ({"holes": "3-1"}, ["--holes", "3-1"]),
    ({"holes": [9]}, ["--holes", "9"]),
    ({"range": 1.0}, ["--range", "1.0"]),
    ({"range": "x"}, ["--range", "x"]),
]


@pytest.mark.parametrize("kwargs,args", BAD, ids=[str(a) for _, a in BAD])
def test_refusals_are_vrl_tunes(kwargs, args, tmp_path):
    path = SOURCE / "examples/pendant4/vrl.dat"
    status, _, err = run(VRL_TUNE, "--input", path, "--output", tmp_path / "t.dat", *args)
    assert status == 2, err
    with pytest.raises(vrl.Error) as e:
        vrl.tune(vrl.Description.from_file(str(path)), **kwargs)
    assert err == "vrl-tune: " + str(e.value) + " (vrl-tune --help lists the options)\n"
    assert e.value.kind == "bad request"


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
