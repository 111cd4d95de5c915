# A description changed by one Python thread while others evaluate it: every
# evaluation sees each assignment wholly or not at all, because it works on
# the values the description holds when it is called.
import concurrent.futures
import threading
import time

import numpy as np
import pytest

import vrl
from conftest import SOURCE

TRANSVERSE = SOURCE / "examples/transverse12/vrl.dat"


def row(notes):
    """A note list as bytes: the sounding frequencies, the cents against the
    scale and against the targets used."""
    return np.array([(n.sounding_hz, n.cents, n.target_cents) for n in notes], dtype=np.float32).tobytes()


def assign(d, name, value):
    # The lists through their numpy views, as a script would.
    if name == "DTROU":
        d.DTROU[:] = value
    elif name == "DOIGTE":
        d.DOIGTE[:, 0] = value  # a column: a view with strides
    else:
        setattr(d, name, value)


def torn(d, name, states, evaluate_rows, seconds=1.5):
    """Rows evaluated while another thread flips d's record name between
    two states; the rows that match neither state, and all the rows."""
    want = set()
    for state in states:
        assign(d, name, state)
        want.update(evaluate_rows(once=True))
    assert len(want) == 2
    stop = threading.Event()

    def flip():
        while not stop.is_set():
            assign(d, name, states[1])
            assign(d, name, states[0])

    writer = threading.Thread(target=flip)
    bad = total = 0
    writer.start()
    try:
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for r in evaluate_rows():
                total += 1
                bad += r not in want
    finally:
        stop.set()
        writer.join()
    assert total > 0
    return bad, total


# The pitch (read for the targets, then for the scale) and the lists
# written through a view.
CASES = [
    ("evaluate", "DIAPAS"),
    ("evaluate", "DTROU"),
    ("evaluate_many", "DTROU"),
    ("variants", "DTROU"),
    ("evaluate_many", "DOIGTE"),
    ("tune", "DIAPAS"),
]


@pytest.mark.parametrize("form,name", CASES)
def test_a_change_is_seen_wholly_or_not_at_all(form, name):
    d = vrl.Description.from_file(str(TRANSVERSE))
    if name == "DIAPAS":
        states = [440.0, 442.0]
    elif name == "DOIGTE":
        states = [d.DOIGTE[:, 0].copy(), 1 - d.DOIGTE[:, 0]]
    else:
        states = [d.DTROU.copy(), (d.DTROU * np.float32(1.25)).astype(np.float32)]
    just = {"temperament": "just"}
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        if form == "evaluate":

            def rows(once=False):
                calls = 1 if once else 64
                return list(pool.map(lambda _: row(vrl.evaluate(d, **just)), range(calls)))

        elif form == "evaluate_many":

            def rows(once=False):
                cents, hz = vrl.evaluate_many([d] * (1 if once else 64), threads=4, **just)
                return [np.stack([h, c], axis=1).tobytes() for c, h in zip(cents, hz)]

        elif form == "tune":
            if not hasattr(vrl, "Tuning"):
                pytest.skip("built without the tuner")

            def rows(once=False):
                fit = lambda _: vrl.tune(d, vary="VINT", restarts=0, force=True, **just)
                return [row(t.before) + t.start.tobytes() for t in pool.map(fit, range(1 if once else 8))]

        else:
            # The variants vary VINT only (to its own value): DTROU is base's.
            vint = np.full(64, d.VINT, dtype=np.float32)

            def rows(once=False):
                got = vrl.evaluate_many(d, {"VINT": vint[:1] if once else vint}, threads=4, **just)
                return [np.stack([h, c], axis=1).tobytes() for c, h in zip(got.cents, got.sounding_hz)]

        bad, total = torn(d, name, states, rows)
    assert bad == 0, f"{bad} of {total} results match neither state"
