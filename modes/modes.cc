// True zeros of a sampled reactance, the pole set apart.
#include "modes/modes.h"

#include <algorithm>
#include <array>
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

struct Point {
  float x, y;
  bool sample;  // one of the sweep's samples (not a side of the pole)
};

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
  // inside the sweep.
  std::array<Point, kSweepSamples + 2> points{};
  std::size_t count = 0;
  std::size_t below = 0;  // the pole's lower side is points[below - 1] (0: none)
  const bool inside = std::isfinite(pole) && pole > static_cast<double>(AB[0]) && pole < static_cast<double>(AB[n - 1]);
  const float lo = static_cast<float>(pole * (1.0 - 0x1p-20));
  const float hi = static_cast<float>(pole * (1.0 + 0x1p-20));
  bool placed = false;
  for (std::size_t k = 0; k < n; ++k) {  // at most kSweepSamples + 2 points
    if (inside && !placed && AB[k] >= lo) {
      points[count++] = {lo, react(lo), false};
      below = count;
      points[count++] = {hi, react(hi), false};
      placed = true;
    }
    if (placed && AB[k] <= hi) continue;
    points[count++] = {AB[k], ORD[k], true};
  }

  found.pole_bracket = pole_bracket(AB.first(n), pole);

  int running = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int sign = sample_sign(points[i].y, running);
    if (running != 0 && sign != running) {
      const Point& a = points[i - 1];
      const Point& b = points[i];
      if (i == below) {
        found.pole_crossing = true;  // from one side of the pole to the other
      } else if (a.sample && b.sample) {
        ZPOS[static_cast<std::size_t>(found.count++)] = interpolate(a.x, a.y, b.x, b.y);
      } else {
        ZPOS[static_cast<std::size_t>(found.count++)] = bisect(a.x, a.y, b.x, b.y, react);
      }
    }
    running = sign;
  }
  return found;
}

}  // namespace vrl
