// Tone-hole length corrections.
#include "acoustics/lcor.h"

#include <cmath>
#include <cstddef>

#include "textio/fields.h"

namespace vrl {

void lcor(std::span<const float> LBRUTE, std::span<const float> CP,
          std::span<const float> DTROU, int NTROU, std::span<const int> KTROU,
          std::span<const float> RREF, std::span<float> LCORRIGE,
          std::ostream* con) {
  const double c07 = static_cast<double>(0.7f);
  const double c09 = static_cast<double>(0.9f);
  const double c065 = static_cast<double>(0.65f);
  const double c039 = static_cast<double>(0.39f);

  for (int n = 0; n < NTROU; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    const double a = 0.5 * static_cast<double>(DTROU[i]);
    const double open = 1.0 - static_cast<double>(CP[i]);
    const int klass = KTROU[i];

    double T1 = 0.0;
    if (klass != 0) {
      const float r = static_cast<float>(a / static_cast<double>(RREF[i]));
      const float p =
          static_cast<float>(std::pow(static_cast<double>(r), c039));
      T1 = ((((static_cast<double>(p) - 1.0) * (c065 * a)) * open) *
            static_cast<double>(klass)) *
           0.5;
    }
    double T2 = 0.0;
    if (klass != 0 && klass != 2) T2 = (0.5 * a) * static_cast<double>(CP[i]);

    LCORRIGE[i] = static_cast<float>(
        ((static_cast<double>(LBRUTE[i]) + open * (c07 * a)) + c09 * a) +
        (T1 + T2));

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
