// The YIN detector: the difference function of a frame through one complex
// transform of the window and the frame packed together, in double; the
// results rounded to float where they are stored in a PitchFrame.

#include "listen/pitch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>

#include "base/parallel.h"

namespace vrl {

namespace {

int lags_of(double seconds, int rate) { return static_cast<int>(std::lround(seconds * rate)); }

}  // namespace

PitchDetector::PitchDetector(int rate, const PitchSettings& settings) : rate_(rate), settings_(settings) {
  window_ = std::max(lags_of(settings.window_s, rate), 16);
  min_lag_ = std::max(static_cast<int>(std::floor(rate / static_cast<double>(settings.highest_hz))), 2);
  max_lag_ = static_cast<int>(std::ceil(rate / static_cast<double>(settings.lowest_hz))) + 1;
  hop_ = std::max(lags_of(settings.hop_s, rate), 1);
  size_ = 1;
  while (size_ < window_ + max_lag_) size_ *= 2;
  int bits = 0;
  while ((1 << bits) < size_) ++bits;
  reversed_.resize(static_cast<std::size_t>(size_));
  for (int i = 0; i < size_; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    reversed_[static_cast<std::size_t>(i)] = r;
  }
  // Stage of half-length h: the twiddles exp(-i pi k / h), k < h, at h - 1.
  for (int half = 1; half < size_; half *= 2) {
    for (int k = 0; k < half; ++k) {
      const double angle = -std::numbers::pi * k / half;
      twiddle_re_.push_back(std::cos(angle));
      twiddle_im_.push_back(std::sin(angle));
    }
  }
  re_.resize(static_cast<std::size_t>(size_));
  im_.resize(static_cast<std::size_t>(size_));
  energy_.resize(static_cast<std::size_t>(window_ + max_lag_ + 1));
  difference_.resize(static_cast<std::size_t>(max_lag_ + 2));
  normalised_.resize(static_cast<std::size_t>(max_lag_ + 1));
}

// In place on re_ and im_, radix 2; the inverse unscaled. The twiddles of
// each stage lie side by side (stage_twiddle_), so the inner loop reads
// them in order.
void PitchDetector::transform(bool inverse) {
  const std::size_t n = re_.size();
  double* re = re_.data();
  double* im = im_.data();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = static_cast<std::size_t>(reversed_[i]);
    if (i < r) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
  const double sign = inverse ? -1.0 : 1.0;
  for (std::size_t half = 1; half < n; half *= 2) {
    const double* wr = twiddle_re_.data() + (half - 1);
    const double* wi = twiddle_im_.data() + (half - 1);
    for (std::size_t start = 0; start < n; start += 2 * half) {
      double* ar = re + start;
      double* ai = im + start;
      double* br = ar + half;
      double* bi = ai + half;
      for (std::size_t k = 0; k < half; ++k) {
        const double cr = wr[k], ci = sign * wi[k];
        const double tr = br[k] * cr - bi[k] * ci;
        const double ti = br[k] * ci + bi[k] * cr;
        br[k] = ar[k] - tr;
        bi[k] = ai[k] - ti;
        ar[k] += tr;
        ai[k] += ti;
      }
    }
  }
}

PitchFrame PitchDetector::detect(const float* samples) {
  PitchFrame frame;
  const int length = window_ + max_lag_;
  // The prefix sums of the squares: the energy of any stretch.
  energy_[0] = 0.0;
  for (int j = 0; j < length; ++j) {
    const double x = samples[j];
    energy_[static_cast<std::size_t>(j + 1)] = energy_[static_cast<std::size_t>(j)] + x * x;
  }
  const double window_energy = energy_[static_cast<std::size_t>(window_)];
  const double mean_square = window_energy / window_;
  frame.level_db =
      mean_square > 0.0 ? static_cast<float>(10.0 * std::log10(mean_square)) : -std::numeric_limits<float>::infinity();
  if (!(frame.level_db >= settings_.silence_db)) return frame;

  // The window (real part) and the whole frame (imaginary part) in one
  // transform; their cross-correlation r(tau) = sum_j a_j b_(j+tau) is the
  // inverse transform of conj(A) B.
  for (int j = 0; j < size_; ++j) {
    const double a = j < window_ ? samples[j] : 0.0;
    const double b = j < length ? samples[j] : 0.0;
    re_[static_cast<std::size_t>(j)] = a;
    im_[static_cast<std::size_t>(j)] = b;
  }
  transform(false);
  const std::size_t n = static_cast<std::size_t>(size_);
  // Pairs k and n - k together, so the spectrum is rewritten in place:
  // with zm = conj(z(n - k)), A = (zk + zm) / 2, B = (zk - zm) / 2i, and
  // the product P = conj(A) B, whose conjugate goes to n - k.
  for (std::size_t k = 0; k <= n / 2; ++k) {
    const std::size_t m = (n - k) % n;
    const double zkr = re_[k], zki = im_[k], zmr = re_[m], zmi = -im_[m];
    const double ar = 0.5 * (zkr + zmr), ai = 0.5 * (zki + zmi);
    const double br = 0.5 * (zki - zmi), bi = -0.5 * (zkr - zmr);
    const double pr = ar * br + ai * bi, pi = ar * bi - ai * br;
    re_[k] = pr;
    im_[k] = pi;
    re_[m] = pr;
    im_[m] = -pi;
  }
  transform(true);

  // d(tau) = E(0..W) + E(tau..tau+W) - 2 r(tau), then the cumulative mean
  // normalised difference d'(tau) = d(tau) tau / sum_(k<=tau) d(k).
  double running = 0.0;
  int chosen = -1;
  double best = std::numeric_limits<double>::infinity();
  int best_lag = -1;
  std::vector<double>& d = difference_;
  d[0] = 0.0;
  for (int tau = 1; tau <= max_lag_; ++tau) {
    const double r = re_[static_cast<std::size_t>(tau)] / size_;
    const double shifted = energy_[static_cast<std::size_t>(tau + window_)] - energy_[static_cast<std::size_t>(tau)];
    d[static_cast<std::size_t>(tau)] = std::max(window_energy + shifted - 2.0 * r, 0.0);
  }
  std::vector<double>& normalised = normalised_;
  normalised[0] = 1.0;
  for (int tau = 1; tau <= max_lag_; ++tau) {
    running += d[static_cast<std::size_t>(tau)];
    normalised[static_cast<std::size_t>(tau)] = running > 0.0 ? d[static_cast<std::size_t>(tau)] * tau / running : 1.0;
  }
  for (int tau = min_lag_; tau < max_lag_; ++tau) {
    const double v = normalised[static_cast<std::size_t>(tau)];
    if (v < best) {
      best = v;
      best_lag = tau;
    }
    if (chosen < 0 && v < settings_.threshold) {
      // The bottom of this dip.
      while (tau + 1 < max_lag_ &&
             normalised[static_cast<std::size_t>(tau + 1)] < normalised[static_cast<std::size_t>(tau)])
        ++tau;
      chosen = tau;
      break;
    }
  }
  if (chosen < 0) chosen = best_lag;
  if (chosen <= min_lag_ || chosen >= max_lag_ - 1) {
    frame.aperiodicity = static_cast<float>(std::min(best, 1.0));
    return frame;
  }
  const double ap = normalised[static_cast<std::size_t>(chosen)];
  frame.aperiodicity = static_cast<float>(std::min(ap, 1.0));
  if (!(ap <= settings_.voiced_below)) return frame;
  // The normalisation moves the bottom of a broad dip: the period is
  // refined about the raw difference's own minimum.
  while (chosen + 1 < max_lag_ && d[static_cast<std::size_t>(chosen + 1)] < d[static_cast<std::size_t>(chosen)])
    ++chosen;
  while (chosen - 1 > min_lag_ && d[static_cast<std::size_t>(chosen - 1)] < d[static_cast<std::size_t>(chosen)])
    --chosen;
  if (chosen >= max_lag_ - 1 || chosen <= min_lag_) return frame;
  frame.hz = static_cast<float>(rate_ / (chosen + refined_offset(chosen)));
  return frame;
}

// Near its minimum d is a sum of raised cosines, A - B cos(w (tau - P)) for
// the fundamental, w = 2 pi / P. Fitted by least squares over a 24th of
// the period each side of the dip (the neighbours alone for short periods;
// more lags average the noise of each out, and fewer keep the window's own
// ripple from tilting the dip): first a parabola, then twice the cosine
// A + U cos(w k) + V sin(w k) at the w of the period found so far, whose
// phase gives the offset of P from the lag fitted about, atan2(-V, -U) / w.
// The offset of P from the lag dip.
double PitchDetector::refined_offset(int chosen) const {
  const std::vector<double>& d = difference_;
  const int dip = chosen;
  int h = 1;
  double offset = 0.0;
  // The parabola, moved to the lag nearest its vertex until it stays: noise
  // makes the bottom of a long period's dip ragged over several lags.
  for (int step = 0; step < 4; ++step) {
    h = std::max(1, static_cast<int>(std::lround(chosen / 24.0)));
    h = std::min({h, chosen - 1, max_lag_ - chosen});
    if (h < 1) return chosen - dip;
    double s2 = 0.0, s4 = 0.0, sy = 0.0, sdy = 0.0, sd2y = 0.0;
    for (int k = -h; k <= h; ++k) {
      const double y = d[static_cast<std::size_t>(chosen + k)];
      const double dk = k;
      s2 += dk * dk;
      s4 += dk * dk * dk * dk;
      sy += y;
      sdy += dk * y;
      sd2y += dk * dk * y;
    }
    const double count = 2 * h + 1;
    const double curvature = (sd2y - s2 / count * sy) / (s4 - s2 * s2 / count);
    if (!(curvature > 0.0)) return chosen - dip;
    offset = std::clamp(-0.5 * (sdy / s2) / curvature, static_cast<double>(-h), static_cast<double>(h));
    const int move = static_cast<int>(std::lround(offset));
    if (move == 0 || chosen + move <= min_lag_ || chosen + move >= max_lag_ - 1) break;
    chosen += move;
    offset -= move;
  }
  const double count = 2 * h + 1;
  for (int pass = 0; pass < 2; ++pass) {
    const double w = 2.0 * std::numbers::pi / (chosen + offset);
    double c1 = 0.0, cc = 0.0, ss = 0.0, sy = 0.0, yc = 0.0, ys = 0.0;
    for (int k = -h; k <= h; ++k) {
      const double y = d[static_cast<std::size_t>(chosen + k)];
      const double c = std::cos(w * k), s = std::sin(w * k);
      c1 += c;
      sy += y;
      cc += c * c;
      ss += s * s;
      yc += y * c;
      ys += y * s;
    }
    // [count c1; c1 cc] [A; U] = [sy; yc], and V = ys / ss.
    const double det = count * cc - c1 * c1;
    if (!(det > 0.0) || !(ss > 0.0)) break;
    const double u = (count * yc - c1 * sy) / det;
    const double v = ys / ss;
    if (!(u < 0.0)) break;  // not a minimum
    offset = std::clamp(std::atan2(-v, -u) / w, static_cast<double>(-h), static_cast<double>(h));
  }
  return chosen - dip + offset;
}

std::vector<PitchFrame> pitch_track(const std::vector<float>& samples, int rate, const PitchSettings& settings,
                                    int threads, const std::function<void(long, long)>& progress) {
  const PitchDetector prototype(rate, settings);
  const long length = prototype.frame_length(), hop = prototype.hop_length();
  const long total = static_cast<long>(samples.size());
  const long frames = total >= length ? (total - length) / hop + 1 : 0;
  std::vector<PitchFrame> track(static_cast<std::size_t>(frames));
  constexpr long kChunk = 256;
  std::atomic_long done{0};
  share_out(
      thread_count(threads), frames, kChunk,
      [&]() -> ChunkWork {
        auto detector = std::make_shared<PitchDetector>(prototype);
        return [&, detector](long first, long last) {
          for (long i = first; i < last; ++i) {
            PitchFrame f = detector->detect(samples.data() + i * hop);
            f.time_s = static_cast<float>((static_cast<double>(i * hop) + 0.5 * prototype.window_length()) / rate);
            track[static_cast<std::size_t>(i)] = f;
          }
          done += last - first;
        };
      },
      [&] {
        if (progress) progress(done.load(), frames);
      });
  if (progress) progress(frames, frames);
  return track;
}

double cents_between(double hz, double reference) { return 1200.0 * std::log2(hz / reference); }

}  // namespace vrl
