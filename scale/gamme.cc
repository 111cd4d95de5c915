// The tempered scale.
#include "scale/gamme.h"

#include <array>
#include <cmath>
#include <string_view>

namespace vrl {

namespace {

// One name per semitone of the octave, starting at LA.
constexpr std::array<std::string_view, 12> NOMS = {"LA   ", "LA#  ", "SI   ", "DO   ", "DO#  ", "RE   ",
                                                   "RE#  ", "MI   ", "FA   ", "FA#  ", "SOL  ", "SOL# "};

constexpr float kTwelfth = 0.0833333358f;  // 1/12 in single precision
constexpr float kOctaveBias = 0.999f;      // keeps s = 12n - 1 in octave n-1
constexpr float kTwoPi = 6.28318f;

}  // namespace

void gamme(float DIAPAS, int NTESS, int IDECAL, std::span<float> OGAM, std::span<std::string> NOMNOT) {
  const double twelfth = static_cast<double>(kTwelfth);
  for (int i = 1; i <= NTESS; ++i) {
    // Steps above the reference LA; a double holds it exactly for any pair
    // of 32-bit integers.
    const double s = static_cast<double>(i) - 1.0 - static_cast<double>(IDECAL);

    const float e = static_cast<float>(s * twelfth);
    const float R = static_cast<float>(std::exp2(static_cast<double>(e)));
    const double P = static_cast<double>(DIAPAS) * static_cast<double>(R);
    OGAM[static_cast<std::size_t>(i - 1)] = static_cast<float>(P * static_cast<double>(kTwoPi));

    // Octave number floor(s/12), by truncating a slightly biased product.
    const double t = (s + static_cast<double>(kOctaveBias)) * twelfth;
    double k = std::trunc(t);
    if (t < 0.0) k -= 1.0;
    double m = s + 1.0 - 12.0 * k;
    // The bias stops absorbing the error of the float 1/12 some 33,500
    // steps away from LA; there m would leave 1..12, and the true remainder
    // is taken instead.
    if (m < 1.0 || m > 12.0) m = s - 12.0 * std::floor(s / 12.0) + 1.0;
    NOMNOT[static_cast<std::size_t>(i - 1)] = std::string(NOMS[static_cast<std::size_t>(m) - 1]);
  }
}

}  // namespace vrl
