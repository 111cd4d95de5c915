// The detection and the notes on synthesised flute tones (testing/synth.h):
// steady notes within a cent of their frequency at the usual rates,
// vibrato ones within two, a played scale cut into its notes, a slur split
// at its jump, an unsteady note weighed less, the same track on any number
// of threads, and silence and noise unvoiced.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "listen/notes.h"
#include "listen/pitch.h"
#include "testing/synth.h"

namespace vrl {
namespace {

std::vector<FoundNote> notes_of(const std::vector<float>& samples, int rate) {
  const PitchSettings settings;
  const PitchDetector detector(rate, settings);
  const float hop_s = static_cast<float>(static_cast<double>(detector.hop_length()) / rate);
  return find_notes(pitch_track(samples, rate, settings, 2), hop_s);
}

TEST(Pitch, NotesWithinACentSteadyAndTwoWithVibrato) {
  for (int rate : {44100, 48000, 96000}) {
    for (double hz : {130.81, 261.63, 440.0, 739.99, 1046.5, 1760.0, 2637.0}) {
      for (double vibrato : {0.0, 10.0}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, a note of " << hz << " Hz, vibrato " << vibrato);
        Synth synth(rate);
        std::vector<float> samples;
        synth.silence(0.2, samples);
        synth.add({.hz = hz, .seconds = 2.0, .vibrato_cents = vibrato, .gap_s = 0.2}, samples);
        const std::vector<FoundNote> notes = notes_of(samples, rate);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_LT(std::fabs(cents_between(notes[0].hz, hz)), vibrato == 0.0 ? 1.0 : 2.0) << notes[0].hz;
        EXPECT_NEAR(notes[0].start_s, 0.2, 0.03);
        EXPECT_NEAR(notes[0].end_s, 2.2, 0.05);
        // +-10 cents of vibrato spread 7 cents either side of the median.
        EXPECT_NEAR(notes[0].spread_cents, vibrato == 0.0 ? 0.5 : 10.5, vibrato == 0.0 ? 0.5 : 1.5);
        EXPECT_EQ(notes[0].weight, 1.0f);
        EXPECT_GT(notes[0].confidence, 0.95f);
      }
    }
  }
}

TEST(Pitch, PlayedScaleCutIntoItsNotes) {
  const int rate = 48000;
  Synth synth(rate);
  std::vector<float> samples;
  synth.silence(0.3, samples);
  std::vector<double> starts, hz;
  for (int k = 0; k < 13; ++k) {
    starts.push_back(static_cast<double>(samples.size()) / rate);
    hz.push_back(440.0 * std::exp2(k / 12.0) * (1.0 + 0.003 * (k % 3)));
    // Uneven levels: 18 dB from the loudest note to the softest.
    synth.add({.hz = hz.back(), .seconds = 0.8, .level_db = -6.0 - 6.0 * (k % 4), .gap_s = 0.3}, samples);
  }
  const std::vector<FoundNote> notes = notes_of(samples, rate);
  ASSERT_EQ(notes.size(), 13u);
  for (int k = 0; k < 13; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_LT(std::fabs(cents_between(notes[static_cast<std::size_t>(k)].hz, hz[static_cast<std::size_t>(k)])), 1.0);
    EXPECT_NEAR(notes[static_cast<std::size_t>(k)].start_s, starts[static_cast<std::size_t>(k)], 0.03);
    EXPECT_NEAR(notes[static_cast<std::size_t>(k)].level_db, -6.0 - 6.0 * (k % 4) - 3.0, 1.0);  // a sine's RMS
  }
}

TEST(Pitch, SlurredNotesSplitAtTheJumpAndShortBlipsDropped) {
  const int rate = 44100;
  Synth synth(rate);
  std::vector<float> samples;
  synth.silence(0.2, samples);
  synth.add({.hz = 523.25, .seconds = 1.0, .release_s = 0.0}, samples);
  synth.add({.hz = 587.33, .seconds = 1.0, .attack_s = 0.0, .gap_s = 0.3}, samples);
  synth.add({.hz = 659.26, .seconds = 0.08, .gap_s = 0.3}, samples);  // too short to be a note
  const std::vector<FoundNote> notes = notes_of(samples, rate);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_LT(std::fabs(cents_between(notes[0].hz, 523.25)), 1.0);
  EXPECT_LT(std::fabs(cents_between(notes[1].hz, 587.33)), 1.0);
  EXPECT_NEAR(notes[1].start_s, 1.2, 0.03);
}

TEST(Pitch, UnsteadyNoteWeighedLess) {
  const int rate = 44100;
  Synth synth(rate);
  std::vector<float> samples;
  synth.silence(0.2, samples);
  synth.add({.hz = 440.0, .seconds = 2.0, .vibrato_cents = 30.0, .vibrato_hz = 3.0, .gap_s = 0.2}, samples);
  const std::vector<FoundNote> notes = notes_of(samples, rate);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].unsteady);
  EXPECT_GT(notes[0].spread_cents, 25.0f);
  EXPECT_EQ(notes[0].weight, static_cast<float>(std::round(100.0 * 12.0 / notes[0].spread_cents) / 100.0));
}

TEST(Pitch, SameTrackOnAnyNumberOfThreadsAndSilenceUnvoiced) {
  const int rate = 44100;
  Synth synth(rate);
  std::vector<float> samples;
  synth.silence(0.5, samples);
  synth.add({.hz = 698.46, .seconds = 1.0, .noise_db = 0.0}, samples);   // as much noise as tone
  synth.add({.hz = 698.46, .seconds = 1.0, .noise_db = 60.0}, samples);  // noise alone, near enough
  const std::vector<PitchFrame> one = pitch_track(samples, rate, {}, 1);
  const std::vector<PitchFrame> many = pitch_track(samples, rate, {}, 7);
  ASSERT_EQ(one.size(), many.size());
  ASSERT_EQ(one.size(), (samples.size() - PitchDetector(rate).frame_length()) / 441 + 1);
  for (std::size_t i = 0; i < one.size(); ++i) {
    ASSERT_EQ(std::isnan(one[i].hz), std::isnan(many[i].hz)) << i;
    if (!std::isnan(one[i].hz)) {
      ASSERT_EQ(one[i].hz, many[i].hz) << i;
    }
    ASSERT_EQ(one[i].level_db, many[i].level_db) << i;
  }
  int voiced_in_silence = 0, voiced_in_noise = 0;
  for (const PitchFrame& f : one) {
    if (f.time_s < 0.45 && !std::isnan(f.hz)) ++voiced_in_silence;
    if (f.time_s > 1.6 && f.time_s < 2.4 && !std::isnan(f.hz)) ++voiced_in_noise;
  }
  EXPECT_EQ(voiced_in_silence, 0);  // 80 dB under full scale: under the silence threshold
  EXPECT_LT(voiced_in_noise, 4);
}

}  // namespace
}  // namespace vrl
