// Writing the synthesised sounds of the tests as files libsndfile reads
// back: WAV of 16 or 24 bits or floats, FLAC, Ogg, at any rate, mono or
// with the one channel copied into each of several.
#ifndef VRL_TESTING_SOUND_FILE_H_
#define VRL_TESTING_SOUND_FILE_H_

#include <sndfile.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vrl {

inline constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
inline constexpr int kWav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
inline constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
inline constexpr int kFlac16 = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
inline constexpr int kFlac24 = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
inline constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

inline void write_sound(const std::filesystem::path& path, const std::vector<float>& samples, int rate,
                        int format = kWav16, int channels = 1) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
  std::vector<float> frames;
  frames.reserve(samples.size() * static_cast<std::size_t>(channels));
  for (float x : samples) {
    for (int c = 0; c < channels; ++c) frames.push_back(x);
  }
  sf_writef_float(f, frames.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
}

}  // namespace vrl

#endif  // VRL_TESTING_SOUND_FILE_H_
