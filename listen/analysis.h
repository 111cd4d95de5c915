// A recording analysed whole: read (listen/audio.h), its pitch tracked
// (listen/pitch.h), its notes found (listen/notes.h), and each note's
// steady part measured a second time by aubio's YIN, an independent
// implementation whose disagreement flags a note to be listened to again.
// (aubio's yinfft was tried first: on the synthesised flute tones of the
// tests it reads 2 to 3 cents sharp, too far for a second opinion.)
//
//   vrl::Analysis a = vrl::analyse_recording("scale.wav", {});
//   for (const vrl::FoundNote& n : a.notes) ...  // n.hz, n.spread_cents
#ifndef VRL_LISTEN_ANALYSIS_H_
#define VRL_LISTEN_ANALYSIS_H_

#include <functional>
#include <string>
#include <vector>

#include "listen/audio.h"
#include "listen/notes.h"
#include "listen/pitch.h"

namespace vrl {

// aubio's second measurement: method yin, a buffer of the power of two at
// or above 46 ms (2048 samples at 44.1 and 48 kHz, 4096 at 96 kHz), a hop
// of a quarter of it, tolerance 0.15, silence -60 dB, frames of confidence
// under 0.8 left out; the median of the frames of the middle half second of
// the steady part (all of it when shorter).
inline constexpr const char* kAubioMethod = "yin";
inline constexpr float kAubioTolerance = 0.15f;
inline constexpr float kAubioSilenceDb = -60.0f;
inline constexpr float kAubioConfidence = 0.8f;
// A note on which the two detectors differ by more than this is flagged.
inline constexpr float kDisagreementCents = 5.0f;

struct ListenSettings {
  PitchSettings pitch;
  NoteSettings notes;
  int threads = 0;                           // of the pitch track; 0: every core
  std::function<void(long, long)> progress;  // frames tracked, of the total
};

struct Analysis {
  Recording recording;  // samples kept
  float hop_s = 0.0f;   // between frames of the track, as rounded to samples
  std::vector<PitchFrame> track;
  std::vector<FoundNote> notes;
  std::vector<float> aubio_hz;  // per note, NaN where aubio heard none
};

// Throws the Error of read_recording, and Error (kind kFile, the path, line
// 0) when no note is found, saying how loud the recording is.
Analysis analyse_recording(const std::string& path, const ListenSettings& settings);

// The samples analysed as a recording of that name, for a caller that
// holds them (the tests, Python); the same refusal when no note is found.
Analysis analyse_samples(Recording recording, const ListenSettings& settings);

// aubio's median over samples [first, last) of recording, as above; NaN
// when no frame of confidence is found.
float aubio_median_hz(const Recording& recording, long first, long last);

}  // namespace vrl

#endif  // VRL_LISTEN_ANALYSIS_H_
