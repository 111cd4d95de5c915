# Results of the module against the programs: vrl --json to the bit on every
# example and end-to-end case, the report and the HTML page byte for byte.
import numpy as np
import pytest

import vrl
from conftest import CASES, EXAMPLES, SOURCE, VRL, assert_real, assert_reals, case_id, run, vrl_json

NOTE_REALS = ["oref", "otube", "target_hz", "sounding_hz", "cents", "sjus", "dlemb", "lemb"]


def assert_notes_equal_json(notes, doc_notes):
    assert len(notes) == len(doc_notes)
    for note, j in zip(notes, doc_notes):
        what = f"degree {j['degree']}"
        assert (note.degree, note.name, note.warning) == (j["degree"], j["name"], j["warning"]), what
        assert note.warnings == j["warnings"], what
        described = note.described
        assert described["pole"] == j["described"]["pole"] and described["warning"] == j["described"]["warning"], what
        for field in ("otube", "sounding_hz", "cents", "sjus"):
            assert_real(j["described"][field], described[field], f"{what} described {field}")
        for field in NOTE_REALS:
            assert_real(j[field], getattr(note, field), f"{what} {field}")
        assert_reals(j["zeros"], note.zeros, f"{what} zeros")
        assert_reals(j["lcorrige"], note.lcorrige, f"{what} lcorrige")
        assert note.open.dtype == np.bool_ and note.open.tolist() == j["open"], what
        if "sweep" in j:
            assert note.sweep.shape == (len(j["sweep"]), 2)
            assert_reals([p["omega"] for p in j["sweep"]], note.sweep[:, 0], f"{what} sweep omega")
            assert_reals([p["react"] for p in j["sweep"]], note.sweep[:, 1], f"{what} sweep react")
        else:
            assert note.sweep is None


@pytest.mark.parametrize("path", CASES, ids=case_id)
def test_every_degree_equals_vrl_json(path):
    d = vrl.Description.from_file(str(path))
    assert_notes_equal_json(vrl.evaluate(d), vrl_json(path, "--degree", "0")["notes"])


@pytest.mark.parametrize("path", EXAMPLES, ids=case_id)
def test_sweeps_and_single_degrees_equal_vrl_json(path):
    # A single degree is that degree as the all-degrees run evaluates it.
    d = vrl.Description.from_file(str(path))
    every = vrl_json(path, "--degree", "0", "--sweep")["notes"]
    assert_notes_equal_json(vrl.evaluate(d, sweep=True), every)
    for degree in (1, d.NTESS // 2, d.NTESS):
        assert_notes_equal_json(vrl.evaluate(d, degree=degree, sweep=True), [every[degree - 1]])


def test_changed_description_equals_vrl_on_its_text(tmp_path):
    # A value changed in Python gives what vrl gives for the text written.
    d = vrl.Description.from_file(str(SOURCE / "examples/transverse12/vrl.dat"))
    d.DTROU[3] = 0.0041
    d.VINT = 5.9e-5
    d.write(str(tmp_path / "changed.dat"))
    assert_notes_equal_json(vrl.evaluate(d), vrl_json(tmp_path / "changed.dat", "--degree", "0")["notes"])


@pytest.mark.parametrize("path", CASES, ids=case_id)
def test_report_text_is_vrls_report(path, tmp_path):
    d = vrl.Description.from_file(str(path))
    for degree in (0, 1):
        report = tmp_path / f"report{degree}.out"
        status, _, err = run(VRL, "--input", path, "--report", report, "--degree", degree, "--quiet")
        if status != 0:  # a degree beyond the scale (a description of no degree)
            with pytest.raises(vrl.Error) as e:
                vrl.report_text(d, degree)
            assert err == "vrl: " + str(e.value) + "\n"
            continue
        assert vrl.report_text(d, degree).encode("utf-8", "surrogateescape") == report.read_bytes()


@pytest.mark.parametrize("path", EXAMPLES, ids=case_id)
def test_html_is_vrls_page(path, tmp_path):
    d = vrl.Description.from_file(str(path))
    page = tmp_path / "page.html"
    status, _, err = run(VRL, "--input", path, "--report", tmp_path / "r.out", "--degree", "0", "--quiet",
                         "--html", page)
    assert status == 0, err
    assert vrl.html(d).encode() == page.read_bytes()


def test_degree_above_the_scale_is_vrls_refusal(tmp_path):
    path = SOURCE / "examples/pendant4/vrl.dat"
    d = vrl.Description.from_file(str(path))
    with pytest.raises(vrl.Error) as e:
        vrl.evaluate(d, degree=14)
    assert (e.value.stream, e.value.line) == ("degree", 0)
    # vrl names the option the degree came from.
    status, _, err = run(VRL, "--input", path, "--report", tmp_path / "r.out", "--degree", "14", "--quiet")
    assert status == 1 and err == "vrl: --" + str(e.value) + "\n"


def test_description_beyond_a_capacity_after_a_change_is_refused_by_evaluate():
    # The assignment of a count is checked; a description changed within the
    # capacities but holding nonsense evaluates as vrl would (NaN results).
    d = vrl.Description.from_file(str(SOURCE / "examples/pendant4/vrl.dat"))
    d.VINT = 0.0
    notes = vrl.evaluate(d)
    assert len(notes) == 13
    d.NTESS = 0
    assert vrl.evaluate(d) == []


def test_a_pole_is_never_a_note(tmp_path):
    # The pendant's DO5 given 0001: the plain run reports the pole of the
    # reactance (579.6 Hz); the module gives no mode, flags the note and
    # keeps the plain figures apart, as vrl --json does.
    text = (SOURCE / "examples/pendant4/vrl.dat").read_text().replace("1 1 1 1   DO5", "0 0 0 1   DO5", 1)
    path = tmp_path / "pole.dat"
    path.write_text(text)
    note = vrl.evaluate(vrl.Description.from_file(str(path)), degree=1)[0]
    assert np.isnan(note.otube) and note.warning == "no_mode"
    assert note.warnings == ["no_mode", "described_choice_is_pole"]
    assert note.described["pole"] and abs(note.described["sounding_hz"] - 579.56464) < 1e-3
    assert_notes_equal_json([note], vrl_json(path, "--degree", "1")["notes"])


@pytest.mark.parametrize("air", ["T=30,RH=90,CO2=4", {"T": 30, "RH": 90, "CO2": 4}])
def test_air_equals_vrl_air(air):
    # air= is vrl --air: the same notes to the bit, in metres as in mm.
    path = SOURCE / "examples/transverse12/vrl.dat"
    d = vrl.Description.from_file(str(path))
    doc = vrl_json(path, "--degree", "0", "--air", "T=30,RH=90,CO2=4")
    assert_notes_equal_json(vrl.evaluate(d, air=air), doc["notes"])
    assert d.RHO == np.float32(1.2)  # the description itself is not changed


def test_air_errors_name_the_argument():
    d = vrl.Description.from_file(str(SOURCE / "examples/pendant4/vrl.dat"))
    for air, message in [
        ({"T": 30, "X": 1}, "air: \"X=1.0\": \"X\" is not T (C), RH (%), CO2 (%) or P (kPa)"),
        ("RH=150", "air: \"RH=150\": RH must lie from 0 to 100 %"),
        (30, "air: expected a dict such as {'T': 30, 'RH': 90} or a text 'T=30,RH=90'"),
    ]:
        with pytest.raises(vrl.Error) as e:
            vrl.evaluate(d, air=air)
        assert str(e.value) == message
    with pytest.raises(vrl.Error) as e:
        vrl.evaluate(d, air="T=30", unit="ft")
    assert str(e.value) == "unit: \"ft\" is not a length unit (expected m, cm, mm or in)"
# An integer argument of the wrong type or beyond an int: a vrl.Error naming
# the argument, as every other fault of a call.
BAD_INTEGER_ARGUMENTS = [
    (lambda d: vrl.evaluate(d, degree="1"), "degree: expected an integer, got str"),
    (lambda d: vrl.evaluate(d, degree=2**63), "degree: 9223372036854775808 is beyond an int"),
    (lambda d: vrl.report_text(d, degree=2**40), "degree: 1099511627776 is beyond an int"),
    (lambda d: vrl.evaluate_many([d], threads=1.5), "threads: expected an integer, got float"),
    (lambda d: vrl.evaluate_many(d, {"VINT": [1e-4]}, degree=None), "degree: expected an integer, got NoneType"),
    (lambda d: vrl.evaluate_many(d, {"VINT": [1e-4]}, threads=-(2**70)), "threads: -1180591620717411303424 is beyond an int"),
]
if hasattr(vrl, "Tuning"):
    BAD_INTEGER_ARGUMENTS.append((lambda d: vrl.tune(d, restarts="4"), "restarts: expected an integer, got str"))


@pytest.mark.parametrize("call,message", BAD_INTEGER_ARGUMENTS, ids=[m for _, m in BAD_INTEGER_ARGUMENTS])
def test_bad_integer_argument_is_a_vrl_error(call, message):
    d = vrl.Description.from_file(str(SOURCE / "examples/pendant4/vrl.dat"))
    with pytest.raises(vrl.Error) as e:
        call(d)
    assert str(e.value) == message and e.value.kind == "bad request"
