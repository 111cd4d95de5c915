// The analysis of a recording, and aubio's second measurement of each note.

#include "listen/analysis.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "base/parallel.h"
#include "vrl/error.h"

namespace vrl {

float aubio_median_hz(const Recording& recording, long first, long last) {
  uint_t buffer = 256;
  while (buffer < 0.046 * recording.rate) buffer *= 2;
  const uint_t hop = buffer / 4;
  const std::unique_ptr<aubio_pitch_t, void (*)(aubio_pitch_t*)> pitch(
      new_aubio_pitch(kAubioMethod, buffer, hop, static_cast<uint_t>(recording.rate)), del_aubio_pitch);
  const std::unique_ptr<fvec_t, void (*)(fvec_t*)> in(new_fvec(hop), del_fvec), out(new_fvec(1), del_fvec);
  if (!pitch || !in || !out) return std::nanf("");
  aubio_pitch_set_tolerance(pitch.get(), kAubioTolerance);
  aubio_pitch_set_silence(pitch.get(), kAubioSilenceDb);
  aubio_pitch_set_unit(pitch.get(), "Hz");
  std::vector<double> found;
  // aubio answers for the buffer that ends with the hop just given: the
  // frames before the steady part fill the buffer first.
  const long start = std::max(0L, first - static_cast<long>(buffer));
  for (long i = start; i + static_cast<long>(hop) <= last; i += static_cast<long>(hop)) {
    for (uint_t k = 0; k < hop; ++k) in->data[k] = recording.samples[static_cast<std::size_t>(i) + k];
    aubio_pitch_do(pitch.get(), in.get(), out.get());
    if (i + static_cast<long>(hop) - static_cast<long>(buffer) < first) continue;
    const double hz = out->data[0];
    if (hz > 0.0 && aubio_pitch_get_confidence(pitch.get()) >= kAubioConfidence) found.push_back(hz);
  }
  return static_cast<float>(median_of(found));
}

Analysis analyse_samples(Recording recording, const ListenSettings& settings) {
  Analysis a;
  a.recording = std::move(recording);
  const PitchDetector detector(a.recording.rate, settings.pitch);
  a.hop_s = static_cast<float>(static_cast<double>(detector.hop_length()) / a.recording.rate);
  a.track = pitch_track(a.recording.samples, a.recording.rate, settings.pitch, settings.threads, settings.progress);
  a.notes = find_notes(a.track, a.hop_s, settings.notes);
  if (a.notes.empty()) {
    const float loudest = loudest_db(a.track);
    char level[64];
    std::snprintf(level, sizeof level, "%.0f dB of full scale", static_cast<double>(loudest));
    std::string why = "no note found (";
    if (a.track.empty()) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.3f s", a.recording.seconds());
      why += "the recording lasts " + std::string(seconds) + ", too short to hold one)";
    } else if (!std::isfinite(loudest)) {
      why += "the recording is silent: every sample is 0)";
    } else if (loudest < settings.notes.floor_db) {
      why += "the recording is silent: its loudest is " + std::string(level) + ")";
    } else {
      why += "its loudest is " + std::string(level) + ", but no steady pitch lasts " +
             std::to_string(static_cast<int>(std::lround(settings.notes.shortest_s * 1000.0))) + " ms)";
    }
    throw Error(Fault::kFile, a.recording.name, 0, why);
  }
  // aubio's measurement of the middle of each steady part (half a second at
  // most: a second opinion needs no more), the notes shared over the
  // threads, each with its own aubio object.
  const long hop = detector.hop_length();
  const long length = detector.frame_length();
  const long most = a.recording.rate / 2;
  a.aubio_hz.assign(a.notes.size(), std::nanf(""));
  share_out(thread_count(settings.threads), static_cast<long>(a.notes.size()), 1, [&]() -> ChunkWork {
    return [&](long begin, long end) {
      for (long k = begin; k < end; ++k) {
        const FoundNote& n = a.notes[static_cast<std::size_t>(k)];
        long first = n.steady_first * hop;
        long last = std::min(static_cast<long>(a.recording.samples.size()), (n.steady_last - 1) * hop + length);
        if (last - first > most) {
          first += (last - first - most) / 2;
          last = first + most;
        }
        a.aubio_hz[static_cast<std::size_t>(k)] = aubio_median_hz(a.recording, first, last);
      }
    };
  });
  return a;
}

Analysis analyse_recording(const std::string& path, const ListenSettings& settings) {
  return analyse_samples(read_recording(path), settings);
}

}  // namespace vrl
