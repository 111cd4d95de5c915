# vrl.listen on recordings synthesised with numpy (a strong fundamental,
# weak odd harmonics, breath noise 20 dB down, 0.3 s gaps): the notes in
# time order within a cent of the tones, the pitch track as float32 arrays
# one value a frame, and a file that is no sound refused as vrl-listen
# refuses it.
import math
import wave

import numpy as np
import pytest

import vrl

RATE = 44100


def built_with_listen():
    try:
        vrl.listen("/nonexistent/recording.wav")
    except vrl.Error as e:
        return "built without them" not in str(e)
    return True


pytestmark = pytest.mark.skipif(not built_with_listen(), reason="the module was built without libsndfile and aubio")


def tone(hz, seconds, level_db, rng):
    t = np.arange(int(seconds * RATE)) / RATE
    phase = 2 * np.pi * hz * t
    envelope = 10 ** (level_db / 20) * np.minimum(1, t / 0.05) * np.minimum(1, (seconds - t) / 0.05)
    noise = 0.1 * rng.standard_normal(t.size) / math.sqrt(2)
    return envelope * (np.sin(phase) + 0.1 * np.sin(3 * phase) + 0.03 * np.sin(5 * phase) + noise)


def write_wav(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes((np.clip(samples, -1, 1) * 32767).astype("<i2").tobytes())


def test_notes_and_track(tmp_path):
    rng = np.random.default_rng(1)
    hz = [440.0, 493.88, 554.37]
    gap = 1e-4 * rng.standard_normal(int(0.3 * RATE))
    parts = [gap]
    for k, f in enumerate(hz):
        parts += [tone(f, 0.9, -8 - 6 * k, rng), gap]
    write_wav(tmp_path / "scale.wav", np.concatenate(parts))
    got = vrl.listen(tmp_path / "scale.wav")
    assert got["rate"] == RATE and got["channels"] == 1
    assert [round(n["start_s"], 1) for n in got["notes"]] == [0.3, 1.5, 2.7]
    for note, f in zip(got["notes"], hz):
        assert abs(1200 * math.log2(note["hz"] / f)) < 1
        assert note["weight"] == 1 and not note["unsteady"]
        assert abs(1200 * math.log2(note["aubio_hz"] / note["hz"])) < 1
    for key in ("time_s", "hz", "level_db", "aperiodicity"):
        assert got[key].dtype == np.float32 and got[key].shape == got["time_s"].shape
    assert np.isnan(got["hz"][0])  # the silence before the first note
    voiced = got["hz"][(got["time_s"] > 0.5) & (got["time_s"] < 1.0)]
    assert np.all(np.abs(1200 * np.log2(voiced / 440.0)) < 5)


def test_not_a_recording(tmp_path):
    (tmp_path / "notes.wav").write_text("degree,hz\n1,440\n")
    with pytest.raises(vrl.Error) as caught:
        vrl.listen(str(tmp_path / "notes.wav"))
    assert str(caught.value) == (
        str(tmp_path / "notes.wav")
        + ": is not a sound file (expected WAV, FLAC or Ogg; libsndfile: Format not recognised.)"
    )
    with pytest.raises(vrl.Error):
        vrl.listen(tmp_path / "scale.wav", threads=-1)
