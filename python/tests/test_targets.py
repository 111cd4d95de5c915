# Targets, temperaments and plausibility from Python against vrl: each note's
# "target" of vrl --targets --temperament --tonic --json to the bit, the same
# refusals, and the warnings vrl prints.
import numpy as np
import pytest

import vrl
from conftest import SOURCE, VRL, assert_real, run, vrl_json

PENDANT = SOURCE / "examples/pendant4/vrl.dat"
DIATONIC = SOURCE / "examples/diatonic6"

# Every kind of row: a note, a frequency, cents, an empty target setting
# the weight only, and a degree the file leaves to the temperament.
MIXED_TARGETS = "degree,target,weight\n# a comment\n1,DO5,1\n 3 , 523.25Hz , 2\n4,-13.7c,0.5\n\n5,,0\n"


def write_targets(tmp_path, text=MIXED_TARGETS):
    path = tmp_path / "targets.csv"
    path.write_text(text)
    return path


def assert_targets_equal_json(notes, doc_notes):
    assert len(notes) == len(doc_notes)
    for note, j in zip(notes, doc_notes):
        what = f"degree {j['degree']}"
        target = j["target"]
        assert note.target_source == target["source"], what
        assert_real(target["hz"], note.target_used_hz, f"{what} hz")
        assert_real(target["cents"], note.target_cents, f"{what} cents")
        assert_real(target["weight"], note.weight, f"{what} weight")
        # The described figures stay those of the chromatic scale.
        assert_real(j["cents"], note.cents, f"{what} scale cents")


# (description, arguments of evaluate, vrl's options); a file is written
# from MIXED_TARGETS where targets is True.
TARGET_CASES = [
    ("pendant4", {"targets": True}, ["--targets", "targets.csv"]),
    ("pendant4", {"temperament": "werckmeister3"}, ["--temperament", "werckmeister3"]),
    ("pendant4", {"temperament": "meantone", "tonic": "SOL"}, ["--temperament", "meantone", "--tonic", "SOL"]),
    ("transverse12", {"targets": True, "temperament": "vallotti", "tonic": "Eb"},
     ["--targets", "targets.csv", "--temperament", "vallotti", "--tonic", "Eb"]),
    ("reed", {"temperament": "just", "degree": 3, "sweep": True}, ["--temperament", "just", "--degree", "3", "--sweep"]),
]


@pytest.mark.parametrize("example,kwargs,args", TARGET_CASES, ids=[f"{e}-{i}" for i, (e, _, _) in enumerate(TARGET_CASES)])
def test_targets_equal_vrl_json(example, kwargs, args, tmp_path):
    path = SOURCE / "examples" / example / "vrl.dat"
    targets = write_targets(tmp_path)
    args = [str(targets) if a == "targets.csv" else a for a in args]
    if "--degree" not in args:
        args += ["--degree", "0"]
    doc = vrl_json(path, *args)
    d = vrl.Description.from_file(str(path))
    kwargs = dict(kwargs)
    if kwargs.get("targets"):
        kwargs["targets"] = str(targets)
    notes = vrl.evaluate(d, **kwargs)
    assert_targets_equal_json(notes, doc["notes"])
    # The same file as a path object, as a Targets read from it and read from its text.
    if "targets" in kwargs:
        for given in (targets, vrl.Targets.from_file(targets), vrl.Targets.from_text(targets.read_text(), "t.csv")):
            again = vrl.evaluate(d, **(kwargs | {"targets": given}))
            assert [n.target_cents.tobytes() for n in again] == [n.target_cents.tobytes() for n in notes]


def test_without_targets_the_target_is_the_scales():
    d = vrl.Description.from_file(str(PENDANT))
    for note in vrl.evaluate(d):
        assert note.target_source == "scale" and note.weight == np.float32(1)
        assert note.target_used_hz.tobytes() == note.target_hz.tobytes()
        assert note.target_cents.tobytes() == note.cents.tobytes()
    # The equal temperament on the scale's own tonic is the scale (to the
    # rounding of its targets), though its notes say where their target came from.
    equal = vrl.evaluate(d, temperament="equal")
    assert {n.target_source for n in equal} == {"temperament"}
    assert np.allclose([n.target_cents for n in equal], [n.cents for n in vrl.evaluate(d)], rtol=0, atol=1e-3)


def test_diatonic_example_against_its_targets():
    # The example's rows are the notes its targets file names: vrl-tune's
    # fit of it (measured by the programs' own tests) starts from these.
    d = vrl.Description.from_file(str(DIATONIC / "vrl.dat"))
    notes = vrl.evaluate(d, targets=DIATONIC / "targets.csv")
    doc = vrl_json(DIATONIC / "vrl.dat", "--degree", "0", "--targets", DIATONIC / "targets.csv")
    assert_targets_equal_json(notes, doc["notes"])
    assert {n.target_source for n in notes} == {"file"}


def test_evaluate_many_with_targets_equals_evaluate(tmp_path):
    base = vrl.Description.from_file(str(SOURCE / "examples/transverse12/vrl.dat"))
    ds = []
    for k in range(6):
        v = base.copy()
        v.DTROU = v.DTROU * np.float32(1 + 0.02 * k)
        ds.append(v)
    targets = vrl.Targets.from_text(MIXED_TARGETS)
    for kwargs in ({"targets": targets}, {"temperament": "kirnberger3", "tonic": "RE"}):
        cents, hz = vrl.evaluate_many(ds, threads=3, **kwargs)
        notes = [vrl.evaluate(d, **kwargs) for d in ds]
        want = np.array([[n.target_cents for n in ns] for ns in notes], dtype=np.float32)
        want_hz = np.array([[n.sounding_hz for n in ns] for ns in notes], dtype=np.float32)
        assert cents.tobytes() == want.tobytes() and hz.tobytes() == want_hz.tobytes()
        plain_cents, plain_hz = vrl.evaluate_many(ds)
        assert cents.tobytes() != plain_cents.tobytes()


# Targets vrl refuses: the same message from the module (vrl's line without
# its program name).
BAD_TARGETS = [
    ("degree,target\n1,DO5\n1,RE5\n", []),
    ("degree,target\n14,DO5\n", []),
    ("degree,target,weight\n1,DO5,-1\n", []),
    ("degree,target\n1,XY5\n", []),
    ("note,target\n", []),
    (None, ["--temperament", "baroque"]),
    (None, ["--temperament", "just", "--tonic", "H"]),
]


@pytest.mark.parametrize("text,args", BAD_TARGETS, ids=[str(i) for i in range(len(BAD_TARGETS))])
def test_refusals_are_vrls(text, args, tmp_path, monkeypatch):
    kwargs = {}
    if text is not None:
        (tmp_path / "targets.csv").write_text(text)
        args = ["--targets", "targets.csv"] + args
        kwargs["targets"] = "targets.csv"
    if "--temperament" in args:
        kwargs["temperament"] = args[args.index("--temperament") + 1]
    if "--tonic" in args:
        kwargs["tonic"] = args[args.index("--tonic") + 1]
    status, _, err = run(VRL, "--input", PENDANT, "--report", "r.out", "--degree", "0", "--quiet", *args, cwd=tmp_path)
    # A bad temperament or tonic is a command line not taken (status 2, the
    # option named); a bad targets file a fault of the run (status 1).
    assert status == (1 if text is not None else 2) and not (tmp_path / "r.out").exists()
    d = vrl.Description.from_file(str(PENDANT))
    monkeypatch.chdir(tmp_path)
    with pytest.raises(vrl.Error) as e:
        vrl.evaluate(d, **kwargs)
    if text is not None:
        assert err == "vrl: " + str(e.value) + "\n"
    else:
        # The argument named as vrl names the option.
        argument = "tonic" if "--tonic" in args else "temperament"
        assert (e.value.stream, e.value.line) == (argument, 0)
        assert err == f"vrl: --{e.value} (vrl --help lists the options)\n"
    if text is not None:
        with pytest.raises(vrl.Error) as from_text:
            vrl.evaluate(d, targets=vrl.Targets.from_text(text, "targets.csv"))
        assert str(from_text.value) == str(e.value)


def test_refusals_of_the_module(tmp_path):
    d = vrl.Description.from_file(str(PENDANT))
    cases = [
        ({"targets": [440.0] * 13}, "targets: expected a vrl.Targets or the path of a targets file, got list"),
        ({"targets": MIXED_TARGETS}, "targets: a path cannot hold a line end (a targets text is read by vrl.Targets.from_text)"),
        ({"tonic": "DO"}, "tonic needs temperament"),
        ({"temperament": 3}, "temperament: expected a text, got int"),
        ({"targets": str(tmp_path / "none.csv")}, str(tmp_path / "none.csv") + ": cannot open"),
    ]
    for kwargs, message in cases:
        with pytest.raises(vrl.Error) as e:
            vrl.evaluate(d, **kwargs)
        assert str(e.value).startswith(message), kwargs
        with pytest.raises(vrl.Error):
            vrl.evaluate_many([d], **kwargs)


def pendant_with(line, replacement):
    lines = PENDANT.read_text().split("\n")
    lines[line - 1] = replacement
    return "\n".join(lines)


# Each implausible pendant, with the one warning vrl prints for it; the
# unit turns a description in mm from implausible to plausible and back.
IMPLAUSIBLE = [
    ("volume in cm3", pendant_with(5, "43"), "m",
     "vrl.dat, line 5: VINT = 43 m3 is not a vessel flute's (they have 1e-06 to 0.005 m3); are the sizes in cm3?"),
    ("decimal commas", pendant_with(9, "0,002 0,0025"), "m", "vrl.dat, line 9: a decimal comma? write 0.002"),
    ("sizes in mm", pendant_with(9, "2.04 2.99 4.89 9.51"), "m",
     "vrl.dat, line 9: DTROU(1) = 2.04 m is not a vessel flute's (they have 0.0005 to 0.03 m); are the sizes in mm?"),
    ("fingering code 2", pendant_with(23, "1 0 2 1"), "m",
     "vrl.dat, line 23: fingering code 2 for hole 3 of degree 3 (a code is 0 open or 1 closed)"),
    ("metres read as mm", PENDANT.read_text(), "mm", None),
]


@pytest.mark.parametrize("what,text,unit,line", IMPLAUSIBLE, ids=[c[0] for c in IMPLAUSIBLE])
def test_plausibility_is_what_vrl_prints(what, text, unit, line, tmp_path):
    d = vrl.Description.from_text(text, "vrl.dat")
    warnings = vrl.plausibility(d, unit=unit)
    if unit == "m":
        (tmp_path / "vrl.dat").write_text(text)
        status, _, err = run(VRL, "--input", "vrl.dat", "--report", "r.out", "--degree", "0", "--quiet", cwd=tmp_path)
        assert status == 0
        assert err == "".join(f"vrl: warning: {w}\n" for w in warnings)
        assert [str(w) for w in warnings] == [line]
        assert (warnings[0].file, warnings[0].line) == ("vrl.dat", int(line.split("line ")[1].split(":")[0]))
        assert line.endswith(warnings[0].message)
    else:
        assert len(warnings) >= 1 and all(w.file == "vrl.dat" for w in warnings)
    assert vrl.plausibility(vrl.Description.from_file(str(PENDANT))) == []


def test_plausibility_of_a_changed_description():
    d = vrl.Description.from_file(str(PENDANT))
    d.DOIGTE[2, 2] = 2
    [w] = vrl.plausibility(d)
    assert (w.line, w.message) == (23, "fingering code 2 for hole 3 of degree 3 (a code is 0 open or 1 closed)")
    d.DOIGTE[2, 2] = 0
    d.LBRUTE[0] = 3.0  # not written again by text(): the lines are those read
    [w] = vrl.plausibility(d)
    assert w.line == 11 and w.message.startswith("LBRUTE(1) = 3 m is not a vessel flute's")
    with pytest.raises(vrl.Error, match="not a length unit"):
        vrl.plausibility(d, unit="furlong")


def test_a_text_beyond_the_input_limit_is_refused_as_a_file_is(tmp_path):
    # One limit, one message, whether the bytes come from a file or a text:
    # a 70 MB targets text or description text is refused as the file is.
    big = "degree,target\n" + "# a comment line\n" * (70 << 16)
    path = tmp_path / "big.csv"
    path.write_text(big)
    with pytest.raises(vrl.Error) as from_file:
        vrl.Targets.from_file(str(path))
    with pytest.raises(vrl.Error) as from_text:
        vrl.Targets.from_text(big, str(path))
    assert str(from_text.value) == str(from_file.value)
    with pytest.raises(vrl.Error) as description:
        vrl.Description.from_text("title\n" + " " * (70 << 20), "big.dat")
    assert str(description.value) == "big.dat: cannot be read (longer than 67108864 bytes)"
