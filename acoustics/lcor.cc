// Tone-hole length corrections.
#include "acoustics/lcor.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "textio/fields.h"
#include "vrl/model.h"

namespace vrl {

namespace {

constexpr double c039 = static_cast<double>(0.39f);

}  // namespace

void lcor_powers(std::span<const float> DTROU, int NTROU, std::span<const int> KTROU, std::span<const float> RREF,
                 std::span<float> P) {
  for (int n = 0; n < NTROU; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    if (KTROU[i] == 0) {
      P[i] = 0.0f;
      continue;
    }
    const double a = 0.5 * static_cast<double>(DTROU[i]);
    const float r = static_cast<float>(a / static_cast<double>(RREF[i]));
    P[i] = static_cast<float>(std::pow(static_cast<double>(r), c039));
  }
}

void lcor(std::span<const float> LBRUTE, std::span<const float> CP, std::span<const float> DTROU, int NTROU,
          std::span<const int> KTROU, std::span<const float> RREF, std::span<float> LCORRIGE, std::ostream* con) {
  std::array<float, kMaxHoles> P;
  const std::size_t holes = NTROU > 0 ? static_cast<std::size_t>(NTROU) : 0;
  // Beyond the capacity, a list of the caller's own length.
  std::vector<float> more(holes > P.size() ? holes : 0);
  const std::span<float> powers = more.empty() ? std::span<float>(P) : std::span<float>(more);
  lcor_powers(DTROU, NTROU, KTROU, RREF, powers);
  lcor_with_powers(LBRUTE, CP, DTROU, NTROU, KTROU, powers, LCORRIGE, con);
}

void lcor_with_powers(std::span<const float> LBRUTE, std::span<const float> CP, std::span<const float> DTROU, int NTROU,
                      std::span<const int> KTROU, std::span<const float> P, std::span<float> LCORRIGE,
                      std::ostream* con) {
  const double c07 = static_cast<double>(0.7f);
  const double c09 = static_cast<double>(0.9f);
  const double c065 = static_cast<double>(0.65f);

  for (int n = 0; n < NTROU; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    const double a = 0.5 * static_cast<double>(DTROU[i]);
    const double open = 1.0 - static_cast<double>(CP[i]);
    const int klass = KTROU[i];

    double T1 = 0.0;
    if (klass != 0) {
      const float p = P[i];
      T1 = ((((static_cast<double>(p) - 1.0) * (c065 * a)) * open) * static_cast<double>(klass)) * 0.5;
    }
    double T2 = 0.0;
    if (klass != 0 && klass != 2) T2 = (0.5 * a) * static_cast<double>(CP[i]);

    LCORRIGE[i] = static_cast<float>(((static_cast<double>(LBRUTE[i]) + open * (c07 * a)) + c09 * a) + (T1 + T2));

    if (con == nullptr) continue;
    Record()
        .text(" TROU N0")
        .integer(6, n + 1)
        .text(" OUVERT?=")
        .fix(10, 5, CP[i])
        .text(" LBRUTE=")
        .fix(12, 5, LBRUTE[i])
        .text(" LCORRIGE=")
        .fix(12, 5, LCORRIGE[i])
        .write(*con);
  }
}

}  // namespace vrl
