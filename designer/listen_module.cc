// The designer's tuner in the WebAssembly module: vrl-listen's own pitch
// detector (listen/pitch.h), compiled here from the same source, so that a
// note the page hears is measured as vrl-listen measures it. The page
// fills the buffer with the newest samples of the microphone and asks for
// their pitch, about 25 times a second.

#include <emscripten/emscripten.h>

#include <cmath>
#include <memory>
#include <vector>

#include "listen/pitch.h"

namespace {

std::unique_ptr<vrl::PitchDetector> detector;
std::vector<float> samples;
vrl::PitchFrame last;

}  // namespace

extern "C" {

// A detector for the rate (samples per second); returns the samples a
// frame needs, or 0 for a rate under vrl::kLowestRate.
EMSCRIPTEN_KEEPALIVE int designer_pitch_open(int rate) {
  if (rate < vrl::kLowestRate) return 0;
  detector = std::make_unique<vrl::PitchDetector>(rate);
  samples.assign(static_cast<std::size_t>(detector->frame_length()), 0.0f);
  return detector->frame_length();
}

// Where the page writes the frame's samples (full scale +-1).
EMSCRIPTEN_KEEPALIVE float* designer_pitch_buffer() { return samples.data(); }

// The frame's fundamental in hertz, 0 when unvoiced (or no detector).
EMSCRIPTEN_KEEPALIVE float designer_pitch_detect() {
  if (!detector) return 0.0f;
  last = detector->detect(samples.data());
  return std::isfinite(last.hz) ? last.hz : 0.0f;
}

// The last frame's level, dB of full scale (-1000 for digital silence).
EMSCRIPTEN_KEEPALIVE float designer_pitch_level() { return std::isfinite(last.level_db) ? last.level_db : -1000.0f; }

}  // extern "C"
