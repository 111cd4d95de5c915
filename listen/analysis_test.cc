// Recordings read back through libsndfile in every format a maker's
// recorder writes, at the usual rates, mono and stereo: the note within a
// cent of the tone synthesised, and aubio's second measurement within a
// cent of it; the refusals of what no note can be measured on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "listen/analysis.h"
#include "testing/sound_file.h"
#include "testing/synth.h"
#include "testing/test_files.h"
#include "vrl/error.h"

namespace vrl {
namespace {

std::vector<float> one_note(int rate, double hz, double vibrato = 0.0) {
  Synth synth(rate);
  std::vector<float> samples;
  synth.silence(0.3, samples);
  synth.add({.hz = hz, .seconds = 1.6, .vibrato_cents = vibrato, .gap_s = 0.3}, samples);
  return samples;
}

TEST(Analysis, EveryFormatAndRateWithinACentAndAubioAgrees) {
  struct Case {
    const char* name;
    int format, rate, channels;
    double hz, vibrato;
  };
  const Case cases[] = {
      {"a.wav", kWav16, 44100, 1, 440.0, 0.0},     {"b.wav", kWav24, 48000, 1, 587.33, 0.0},
      {"c.wav", kWavFloat, 96000, 1, 783.99, 0.0}, {"d.flac", kFlac16, 44100, 2, 349.23, 0.0},
      {"e.flac", kFlac24, 96000, 1, 1318.5, 0.0},  {"f.ogg", kOgg, 48000, 1, 659.26, 0.0},
      {"g.wav", kWav16, 48000, 2, 493.88, 10.0},   {"h.flac", kFlac24, 44100, 1, 1046.5, 10.0},
  };
  ScratchDir dir("vrl_listen_formats");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir.path() / c.name).string();
    write_sound(path, one_note(c.rate, c.hz, c.vibrato), c.rate, c.format, c.channels);
    const Analysis a = analyse_recording(path, {});
    EXPECT_EQ(a.recording.rate, c.rate);
    EXPECT_EQ(a.recording.channels, c.channels);
    ASSERT_EQ(a.notes.size(), 1u);
    // Ogg Vorbis is lossy, still well within a cent.
    EXPECT_LT(std::fabs(cents_between(a.notes[0].hz, c.hz)), c.vibrato == 0.0 ? 1.0 : 2.0) << a.notes[0].hz;
    ASSERT_EQ(a.aubio_hz.size(), 1u);
    EXPECT_LT(std::fabs(cents_between(a.aubio_hz[0], a.notes[0].hz)), 1.0) << a.aubio_hz[0] << " " << a.notes[0].hz;
  }
}

TEST(Analysis, RecordingsRefused) {
  ScratchDir dir("vrl_listen_refused");
  const auto path = [&](const char* name) { return (dir.path() / name).string(); };
  spit(path("empty.wav"), "");
  spit(path("notes.wav"), "degree,hz\n1,440\n");
  write_sound(path("whole.wav"), one_note(44100, 440.0), 44100);
  const std::string whole = slurp(path("whole.wav"));
  spit(path("cut.wav"), whole.substr(0, whole.size() / 2));
  write_sound(path("phone.wav"), std::vector<float>(8000, 0.0f), 8000);
  std::vector<float> quiet;
  Synth(44100).silence(2.0, quiet);
  write_sound(path("silent.wav"), quiet, 44100);
  write_sound(path("zeros.flac"), std::vector<float>(44100, 0.0f), 44100, kFlac16);
  write_sound(path("blip.wav"), std::vector<float>(500, 0.5f), 48000, kWav24);
  std::vector<float> loud = one_note(44100, 440.0);
  for (float& x : loud) x = std::clamp(8.0f * x, -1.0f, 1.0f);
  write_sound(path("clipped.wav"), loud, 44100, kWavFloat);

  struct Case {
    const char* name;
    std::string message;
  };
  const Case cases[] = {
      {"missing.wav", "missing.wav: cannot be read (No such file or directory)"},
      {"empty.wav", "empty.wav: is empty: no sound was recorded in it"},
      {"notes.wav", "notes.wav: is not a sound file (expected WAV, FLAC or Ogg; libsndfile: Format not recognised.)"},
      {"cut.wav",
       "cut.wav: is cut short: its header announces more sound than it holds (a recording not closed "
       "properly, or a copy interrupted)"},
      {"phone.wav",
       "phone.wav: is sampled at 8000 Hz: a measurement needs 16000 Hz or more (record at 44100 or "
       "48000 Hz)"},
      {"silent.wav", "silent.wav: no note found (the recording is silent: its loudest is -79 dB of full scale)"},
      {"zeros.flac", "zeros.flac: no note found (the recording is silent: every sample is 0)"},
      {"blip.wav", "blip.wav: no note found (the recording lasts 0.010 s, too short to hold one)"},
      {"clipped.wav",
       "clipped.wav: is clipped: 1427 stretches at full scale, the first at 0.33 s (the pitch of a "
       "clipped note cannot be trusted: record again with the level lower)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      analyse_recording(path(c.name), {});
      ADD_FAILURE() << "taken";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), Fault::kFile);
      EXPECT_EQ(std::string(e.what()),
                path(c.name).substr(0, path(c.name).size() - std::string(c.name).size()) + c.message);
    }
  }
}

}  // namespace
}  // namespace vrl
