// The notes of a pitch track: silences and jumps cut it into stretches,
// each stretch's steady part is read.

#include "listen/notes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vrl {

namespace {

constexpr double kRobustSpread = 1.4826;  // a normal spread's MAD to its standard deviation

long frames_of(double seconds, float hop_s) { return std::lround(seconds / hop_s); }

// The cents of each voiced frame against 440 Hz, smoothed by a median over
// five frames of the voiced ones about it; NaN where silent.
std::vector<double> smoothed_cents(const std::vector<PitchFrame>& track, const std::vector<bool>& voiced) {
  const long n = static_cast<long>(track.size());
  std::vector<double> raw(track.size(), std::nan("")), out(track.size(), std::nan(""));
  for (long i = 0; i < n; ++i) {
    if (voiced[static_cast<std::size_t>(i)])
      raw[static_cast<std::size_t>(i)] = cents_between(track[static_cast<std::size_t>(i)].hz, 440.0);
  }
  std::vector<double> window;
  for (long i = 0; i < n; ++i) {
    if (!voiced[static_cast<std::size_t>(i)]) continue;
    window.clear();
    for (long j = std::max(0L, i - 2); j <= std::min(n - 1, i + 2); ++j) {
      if (voiced[static_cast<std::size_t>(j)]) window.push_back(raw[static_cast<std::size_t>(j)]);
    }
    out[static_cast<std::size_t>(i)] = median_of(window);
  }
  return out;
}

FoundNote read_note(const std::vector<PitchFrame>& track, const std::vector<bool>& voiced, long first, long last,
                    float hop_s, const NoteSettings& s) {
  FoundNote note;
  note.first = first;
  note.last = last;
  note.start_s = track[static_cast<std::size_t>(first)].time_s;
  note.end_s = track[static_cast<std::size_t>(last - 1)].time_s;
  const long edge = frames_of(s.edge_s, hop_s);
  long a = first + edge, b = last - edge;
  if (b - a < 3) {  // a short note: its middle third
    a = first + (last - first) / 3;
    b = last - (last - first) / 3;
  }
  note.steady_first = a;
  note.steady_last = b;
  note.steady_start_s = track[static_cast<std::size_t>(a)].time_s;
  note.steady_end_s = track[static_cast<std::size_t>(b - 1)].time_s;
  std::vector<double> cents;
  for (long i = a; i < b; ++i) {
    if (voiced[static_cast<std::size_t>(i)])
      cents.push_back(cents_between(track[static_cast<std::size_t>(i)].hz, 440.0));
  }
  std::vector<double> sorted = cents;
  const double centre = median_of(sorted);
  std::vector<double> kept, levels, aperiodicity;
  for (long i = a; i < b; ++i) {
    if (!voiced[static_cast<std::size_t>(i)]) continue;
    const PitchFrame& f = track[static_cast<std::size_t>(i)];
    const double c = cents_between(f.hz, 440.0);
    if (std::fabs(c - centre) > s.steady_within_cents) continue;
    kept.push_back(c);
    levels.push_back(f.level_db);
    aperiodicity.push_back(f.aperiodicity);
  }
  note.steady_frames = static_cast<int>(kept.size());
  std::vector<double> by_value = kept;
  const double m = median_of(by_value);
  note.hz = static_cast<float>(440.0 * std::exp2(m / 1200.0));
  std::vector<double> deviations;
  for (double c : kept) deviations.push_back(std::fabs(c - m));
  note.spread_cents = static_cast<float>(kRobustSpread * median_of(deviations));
  note.level_db = static_cast<float>(median_of(levels));
  note.confidence = static_cast<float>(std::clamp(1.0 - median_of(aperiodicity), 0.0, 1.0));
  if (note.spread_cents > s.unsteady_cents) {
    note.unsteady = true;
    note.weight = static_cast<float>(std::round(100.0 * s.unsteady_cents / note.spread_cents) / 100.0);
  }
  return note;
}

}  // namespace

double median_of(std::vector<double>& values) {
  if (values.empty()) return std::nan("");
  const std::size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(mid), values.end());
  const double upper = values[mid];
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + static_cast<long>(mid));
  return 0.5 * (lower + upper);
}

float loudest_db(const std::vector<PitchFrame>& track) {
  float loudest = -std::numeric_limits<float>::infinity();
  for (const PitchFrame& f : track) loudest = std::max(loudest, f.level_db);
  return loudest;
}

std::vector<FoundNote> find_notes(const std::vector<PitchFrame>& track, float hop_s, const NoteSettings& s) {
  const double threshold =
      std::max(static_cast<double>(s.floor_db), static_cast<double>(loudest_db(track)) - s.below_loudest_db);
  const long n = static_cast<long>(track.size());
  std::vector<bool> voiced(track.size());
  for (long i = 0; i < n; ++i) {
    const PitchFrame& f = track[static_cast<std::size_t>(i)];
    voiced[static_cast<std::size_t>(i)] = std::isfinite(f.hz) && f.level_db >= threshold;
  }
  const std::vector<double> cents = smoothed_cents(track, voiced);
  const long bridged = frames_of(s.bridged_s, hop_s);
  const long shortest = std::max(frames_of(s.shortest_s, hop_s), 3L);

  std::vector<FoundNote> notes;
  long i = 0;
  while (i < n) {
    if (!voiced[static_cast<std::size_t>(i)]) {
      ++i;
      continue;
    }
    // The stretch from i: voiced frames without a jump, across silences of
    // up to `bridged` frames when the pitch goes on alike after them.
    const long first = i;
    long last = i + 1;  // one past the last voiced frame taken
    long j = i + 1;
    while (j < n) {
      if (voiced[static_cast<std::size_t>(j)]) {
        if (std::fabs(cents[static_cast<std::size_t>(j)] - cents[static_cast<std::size_t>(last - 1)]) > s.jump_cents)
          break;
        last = ++j;
        continue;
      }
      long k = j;
      while (k < n && !voiced[static_cast<std::size_t>(k)] && k - j < bridged + 1) ++k;
      if (k < n && voiced[static_cast<std::size_t>(k)] && k - j <= bridged &&
          std::fabs(cents[static_cast<std::size_t>(k)] - cents[static_cast<std::size_t>(last - 1)]) <= s.jump_cents) {
        j = k;
        continue;
      }
      break;
    }
    if (last - first >= shortest) notes.push_back(read_note(track, voiced, first, last, hop_s, s));
    i = std::max(last, j);
  }
  return notes;
}

}  // namespace vrl
