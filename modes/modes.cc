// True zeros of a sampled reactance, the pole set apart.
#include "modes/modes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "modes/zero.h"
#include "vrl/model.h"

namespace vrl {

namespace {

// The zero of the straight line through two points, as zero.h places it.
float interpolate(float x0, float y0, float x1, float y1) {
  const double a = static_cast<double>(x0), b = static_cast<double>(x1);
  const double fa = static_cast<double>(y0), fb = static_cast<double>(y1);
  return static_cast<float>((a * fb - b * fa) / (fb - fa));
}

// A zero between a and b, whose reactances have opposite signs, one of
// them a side of the pole: bisection down to adjacent floats.
float bisect(float a, float fa, float b, float fb, const ReactanceAt& react) {
  const int sa = sample_sign(fa, 0);
  for (int step = 0; step < 64; ++step) {
    const float mid = static_cast<float>((static_cast<double>(a) + static_cast<double>(b)) * 0.5);
    if (!(mid > a && mid < b)) break;
    const float fm = react(mid);
    if (fm == 0.0f) return mid;
    if (std::isnan(fm)) break;
    if (sample_sign(fm, 0) == sa) {
      a = mid;
      fa = fm;
    } else {
      b = mid;
      fb = fm;
    }
  }
  return interpolate(a, fa, b, fb);
}

// A point of the walk: a sample or a side of the pole.
struct Point {
  float x, y;
  bool sample;  // one of the sweep's samples (not a side of the pole)
};

// The sign walk over the points in increasing order, each point seen once
// as it comes (no list of them is formed): a sign change between two
// consecutive points is a zero, except the one that reaches the pole's
// upper side, which is the pole.
class SignWalk {
 public:
  SignWalk(std::span<float> ZPOS, const ReactanceAt& react, TrueZeros& found)
      : ZPOS_(ZPOS), react_(react), found_(found) {}

  // The next point; upper_side: it is the pole's upper side, coming right
  // after its lower side.
  void visit(Point p, bool upper_side) {
    const int sign = sample_sign(p.y, running_);
    if (running_ != 0 && sign != running_) {
      if (upper_side) {
        found_.pole_crossing = true;  // from one side of the pole to the other
      } else if (previous_.sample && p.sample) {
        ZPOS_[static_cast<std::size_t>(found_.count++)] = interpolate(previous_.x, previous_.y, p.x, p.y);
      } else {
        ZPOS_[static_cast<std::size_t>(found_.count++)] = bisect(previous_.x, previous_.y, p.x, p.y, react_);
      }
    }
    running_ = sign;
    previous_ = p;
  }

  // The samples from to to - 1, consecutive points of the walk. Those that
  // keep the running sign (of that sign, zero or NaN) change nothing but
  // the previous point: passed over.
  void samples(std::span<const float> AB, std::span<const float> ORD, std::size_t from, std::size_t to) {
    std::size_t k = from;
    while (k < to) {
      if (running_ > 0) {
        while (k < to && !(ORD[k] < 0.0f)) ++k;
      } else if (running_ < 0) {
        while (k < to && !(ORD[k] > 0.0f)) ++k;
      }
      if (k == to) break;
      if (k > from) previous_ = {AB[k - 1], ORD[k - 1], true};
      visit({AB[k], ORD[k], true}, false);
      ++k;
    }
    if (to > from) previous_ = {AB[to - 1], ORD[to - 1], true};
  }

 private:
  std::span<float> ZPOS_;
  const ReactanceAt& react_;
  TrueZeros& found_;
  int running_ = 0;
  Point previous_{0.0f, 0.0f, false};
};

// pole_bracket for increasing abscissae, the bracket known to lie at or
// above start - 1: the sample before the first one above the pole.
int bracket_from(std::span<const float> AB, double pole, std::size_t start) {
  std::size_t i = std::max<std::size_t>(start, 1);
  while (i < AB.size() && !(static_cast<double>(AB[i]) > pole)) ++i;
  if (i >= AB.size() || !(static_cast<double>(AB[i - 1]) <= pole)) return -1;
  return static_cast<int>(i - 1);
}

}  // namespace

int pole_bracket(std::span<const float> AB, double pole) {
  if (!std::isfinite(pole)) return -1;
  for (std::size_t j = 0; j + 1 < AB.size(); ++j) {
    if (static_cast<double>(AB[j]) <= pole && pole < static_cast<double>(AB[j + 1])) return static_cast<int>(j);
  }
  return -1;
}

TrueZeros true_zeros(std::span<const float> AB, std::span<const float> ORD, double pole, const ReactanceAt& react,
                     std::span<float> ZPOS) {
  TrueZeros found;
  const std::size_t n = std::min(AB.size(), static_cast<std::size_t>(kSweepSamples));
  if (n == 0) return found;

  // The points: the samples, and the pole's two sides when the pole lies
  // inside the sweep, the samples between the two sides left out.
  SignWalk walk(ZPOS, react, found);
  const bool inside = std::isfinite(pole) && pole > static_cast<double>(AB[0]) && pole < static_cast<double>(AB[n - 1]);
  std::size_t k = 0;
  if (inside) {
    const float lo = static_cast<float>(pole * (1.0 - 0x1p-20));
    const float hi = static_cast<float>(pole * (1.0 + 0x1p-20));
    while (k < n && !(AB[k] >= lo)) ++k;
    walk.samples(AB, ORD, 0, k);
    if (k < n) {
      const float react_lo = react(lo);
      walk.visit({lo, react_lo, false}, false);
      walk.visit({hi, react(hi), false}, true);
      // The samples up to hi are left out: the abscissae increase, so
      // that every sample after them lies above.
      found.pole_bracket = bracket_from(AB.first(n), pole, k);
      while (k < n && AB[k] <= hi) ++k;
    }
  } else if (std::isfinite(pole)) {
    found.pole_bracket = bracket_from(AB.first(n), pole, 1);  // at most AB[0] itself: the pole is not inside
  }
  walk.samples(AB, ORD, k, n);
  return found;
}

}  // namespace vrl
