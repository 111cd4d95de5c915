// Sounds like a vessel flute's for the tests of the pitch detection: a
// strong fundamental with weak odd harmonics, breath noise under it, a
// vibrato, an attack and a release, and silences between notes. The
// noise comes from a fixed seed, so every sound is the same on every run.
#ifndef VRL_TESTING_SYNTH_H_
#define VRL_TESTING_SYNTH_H_

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vrl {

struct SynthNote {
  double hz = 440.0;
  double seconds = 1.0;
  double level_db = -12.0;     // of the fundamental's peak, dB of full scale
  double vibrato_cents = 0.0;  // peak deviation
  double vibrato_hz = 5.0;
  double noise_db = -20.0;  // the breath noise, against the tone's level
  double attack_s = 0.05, release_s = 0.05;
  // A crescendo: the level rises linearly in dB by this over the note, and
  // the pitch by rise_cents (both 0: a steady note).
  double crescendo_db = 0.0, rise_cents = 0.0;
  double gap_s = 0.0;  // the silence after it
};

class Synth {
 public:
  explicit Synth(int rate, std::uint64_t seed = 12345) : rate_(rate), state_(seed) {}

  // Appends the note (and its gap) to out, full scale +-1.
  void add(const SynthNote& n, std::vector<float>& out) {
    const long count = std::lround(n.seconds * rate_);
    double phase = 0.0;
    for (long i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / rate_;
      const double along = t / n.seconds;
      double cents = n.rise_cents * along;
      if (n.vibrato_cents != 0.0) cents += n.vibrato_cents * std::sin(2.0 * std::numbers::pi * n.vibrato_hz * t);
      const double hz = n.hz * std::exp2(cents / 1200.0);
      phase += 2.0 * std::numbers::pi * hz / rate_;
      double envelope = std::pow(10.0, (n.level_db + n.crescendo_db * (along - 1.0)) / 20.0);
      if (t < n.attack_s) envelope *= t / n.attack_s;
      if (n.seconds - t < n.release_s) envelope *= (n.seconds - t) / n.release_s;
      // Odd harmonics 20, 30 and 40 dB under the fundamental.
      double tone =
          std::sin(phase) + 0.1 * std::sin(3.0 * phase) + 0.03 * std::sin(5.0 * phase) + 0.01 * std::sin(7.0 * phase);
      const double noise = std::pow(10.0, n.noise_db / 20.0) * gaussian() / std::sqrt(2.0);
      out.push_back(static_cast<float>(envelope * (tone + noise)));
    }
    silence(n.gap_s, out);
  }

  // A room's faint noise, 80 dB under full scale.
  void silence(double seconds, std::vector<float>& out) {
    const long count = std::lround(seconds * rate_);
    for (long i = 0; i < count; ++i) out.push_back(static_cast<float>(1e-4 * gaussian()));
  }

  int rate() const { return rate_; }

 private:
  double uniform() {  // splitmix64, (0, 1)
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;
  }
  double gaussian() { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * std::numbers::pi * uniform()); }

  int rate_;
  std::uint64_t state_;
};

}  // namespace vrl

#endif  // VRL_TESTING_SYNTH_H_
