// The fundamental of a sound, frame by frame: the YIN difference function
// (computed through a fast Fourier transform), its cumulative mean
// normalisation, the first dip under a threshold, and the dip's position
// refined by a parabola through the raw difference function. It is plain
// C++ with no library, so that the designer page (compiled to WebAssembly)
// and vrl-listen detect a sound alike, to the bit.
//
//   vrl::PitchDetector detector(44100);
//   std::vector<float> frame(detector.frame_length());  // the samples from t
//   vrl::PitchFrame f = detector.detect(frame.data());  // f.hz, NaN when unvoiced
//
//   std::vector<vrl::PitchFrame> track = vrl::pitch_track(samples, 44100, {}, 0);
#ifndef VRL_LISTEN_PITCH_H_
#define VRL_LISTEN_PITCH_H_

#include <functional>
#include <limits>
#include <vector>

namespace vrl {

struct PitchSettings {
  float lowest_hz = 80.0f;     // the longest period searched
  float highest_hz = 4000.0f;  // the shortest
  float window_s = 0.025f;     // the samples compared at each lag
  float hop_s = 0.01f;         // between frames of a track
  // A lag is taken as the period at the first dip of the normalised
  // difference under this (YIN's absolute threshold).
  float threshold = 0.15f;
  // A frame whose normalised difference at its period is above this, or
  // whose level is under silence_db, is unvoiced (hz NaN).
  float voiced_below = 0.3f;
  float silence_db = -70.0f;  // dB of full scale (a full-scale sine is -3 dB)
};

struct PitchFrame {
  float time_s = 0.0f;                                       // the frame's start, seconds from the recording's
  float hz = std::numeric_limits<float>::quiet_NaN();        // NaN when unvoiced
  float level_db = -std::numeric_limits<float>::infinity();  // RMS of the window, dB of full scale
  // YIN's normalised difference at the period: 0 for a perfectly periodic
  // frame, about 1 for noise.
  float aperiodicity = 1.0f;
};

class PitchDetector {
 public:
  // REQUIRES: rate >= 16000 and the settings' lowest_hz < highest_hz (the
  // callers check the rate; see kLowestRate).
  explicit PitchDetector(int rate, const PitchSettings& settings = {});

  // The samples detect reads from its argument: the window and the
  // longest lag.
  int frame_length() const { return window_ + max_lag_; }
  int hop_length() const { return hop_; }
  int window_length() const { return window_; }
  int rate() const { return rate_; }

  // The pitch of the frame_length() samples at samples (time_s left 0).
  // Uses the detector's own scratch: one detector per thread.
  PitchFrame detect(const float* samples);

 private:
  int rate_, window_, min_lag_, max_lag_, hop_, size_;
  PitchSettings settings_;
  std::vector<double> twiddle_re_, twiddle_im_, re_, im_;
  std::vector<int> reversed_;
  std::vector<double> energy_, difference_, normalised_;
  void transform(bool inverse);
  double refined_offset(int chosen) const;
};

// The rate under which a recording is refused: the highest notes' harmonics
// would be lost, and a telephone's 8 kHz is no measurement.
inline constexpr int kLowestRate = 16000;

// The frames of samples (mono, full scale +-1) every hop from the start, as
// long as a whole frame fits; threads as for thread_count (0: every core).
// progress, if given, is called now and then on the calling thread with
// the frames done and their total. The track is the same whatever the
// number of threads.
std::vector<PitchFrame> pitch_track(const std::vector<float>& samples, int rate, const PitchSettings& settings,
                                    int threads, const std::function<void(long, long)>& progress = {});

// Cents of hz above reference (1200 log2(hz / reference)).
double cents_between(double hz, double reference);

}  // namespace vrl

#endif  // VRL_LISTEN_PITCH_H_
