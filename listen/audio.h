// A recording read through libsndfile (WAV of 16 or 24 bits or floats,
// FLAC, Ogg, and whatever else it reads) as one channel of floats at full
// scale +-1: the channels of a stereo file averaged. Refused with one line
// each: a file that cannot be read, an empty one, one that is not sound,
// one cut short, one sampled under kLowestRate, and one clipped.
//
//   vrl::Recording r = vrl::read_recording("scale.wav");  // r.samples, r.rate
#ifndef VRL_LISTEN_AUDIO_H_
#define VRL_LISTEN_AUDIO_H_

#include <string>
#include <vector>

namespace vrl {

struct Recording {
  std::string name;            // as given
  int rate = 0;                // samples per second
  int channels = 0;            // of the file
  std::string format;          // libsndfile's name of the file's format ("WAV (Microsoft)", 16 bit)
  std::vector<float> samples;  // the channels averaged, rounded to float
  double seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0.0; }
};

// Clipped: runs of kClippedRun samples or more at full scale (|x| >=
// kFullScale), kClippedRuns of them or more.
inline constexpr int kClippedRun = 3;
inline constexpr int kClippedRuns = 10;
inline constexpr float kFullScale = 0.999f;

// Throws Error (kind kFile, stream path, line 0) with the reason.
Recording read_recording(const std::string& path);

}  // namespace vrl

#endif  // VRL_LISTEN_AUDIO_H_
