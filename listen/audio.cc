// Reading a recording with libsndfile, and the refusals of what no note
// can be measured on.

#include "listen/audio.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "base/errors.h"
#include "listen/pitch.h"

namespace vrl {

namespace {

Error refused(const std::string& path, const std::string& why) { return Error(Fault::kFile, path, 0, why); }

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

std::string format_name(int format) {
  SF_FORMAT_INFO info{};
  info.format = format & SF_FORMAT_TYPEMASK;
  std::string major = sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 ? info.name : "sound";
  info = {};
  info.format = format & SF_FORMAT_SUBMASK;
  const std::string minor = sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 ? info.name : "";
  return minor.empty() ? major : major + ", " + minor;
}

}  // namespace

Recording read_recording(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw refused(path, "cannot be read (" + system_reason(errno) + ")");
  if (S_ISDIR(st.st_mode)) throw refused(path, "is a folder, not a recording");
  if (st.st_size == 0) throw refused(path, "is empty: no sound was recorded in it");
  SF_INFO info{};
  SNDFILE* raw = sf_open(path.c_str(), SFM_READ, &info);
  if (raw == nullptr) {
    const std::string reason = sf_strerror(nullptr);
    if (reason.find("nknown format") != std::string::npos || reason.find("ormat not recognised") != std::string::npos ||
        reason.find("not a") != std::string::npos) {
      throw refused(path, "is not a sound file (expected WAV, FLAC or Ogg; libsndfile: " + reason + ")");
    }
    throw refused(path, "cannot be read as sound (libsndfile: " + reason + ")");
  }
  const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(raw, sf_close);
  Recording r;
  r.name = path;
  r.rate = info.samplerate;
  r.channels = info.channels;
  r.format = format_name(info.format);
  if (info.samplerate < kLowestRate) {
    throw refused(path, "is sampled at " + std::to_string(info.samplerate) + " Hz: a measurement needs " +
                            std::to_string(kLowestRate) + " Hz or more (record at 44100 or 48000 Hz)");
  }
  // libsndfile reads a WAV whose data stops short of its header's length
  // as far as the data goes, and says so only in its log.
  char log[4096] = {};
  sf_command(file.get(), SFC_GET_LOG_INFO, log, sizeof log);
  const std::string log_text = log;
  const bool cut_short =
      log_text.find("truncated") != std::string::npos || log_text.find("greater than file") != std::string::npos ||
      log_text.find("past end") != std::string::npos || log_text.find("(should be") != std::string::npos;
  const long frames = static_cast<long>(info.frames);
  std::vector<float> interleaved(static_cast<std::size_t>(frames) * static_cast<std::size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), frames);
  if (cut_short || got < frames) {
    throw refused(path,
                  "is cut short: its header announces more sound than it holds (a recording not closed "
                  "properly, or a copy interrupted)");
  }
  if (frames == 0) throw refused(path, "holds no sound (" + r.format + ", 0 samples)");
  r.samples.resize(static_cast<std::size_t>(frames));
  int run = 0, runs = 0;
  long first_clip = -1;
  for (long i = 0; i < frames; ++i) {
    double sum = 0.0;
    bool clipped = false;
    for (int c = 0; c < info.channels; ++c) {
      const float x = interleaved[static_cast<std::size_t>(i) * static_cast<std::size_t>(info.channels) +
                                  static_cast<std::size_t>(c)];
      if (!std::isfinite(x))
        throw refused(path, "holds a sample that is not a number at " + seconds_text(static_cast<double>(i) / r.rate));
      sum += x;
      clipped = clipped || std::fabs(x) >= kFullScale;
    }
    r.samples[static_cast<std::size_t>(i)] = static_cast<float>(sum / info.channels);
    run = clipped ? run + 1 : 0;
    if (run == kClippedRun) {
      ++runs;
      if (first_clip < 0) first_clip = i - kClippedRun + 1;
    }
  }
  if (runs >= kClippedRuns) {
    throw refused(path, "is clipped: " + std::to_string(runs) + " stretches at full scale, the first at " +
                            seconds_text(static_cast<double>(first_clip) / r.rate) +
                            " (the pitch of a clipped note cannot be trusted: record again with the level lower)");
  }
  return r;
}

}  // namespace vrl
