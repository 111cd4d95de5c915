// Embouchure correction.
#include "acoustics/lcorem.h"

#include <cmath>

#include "textio/fields.h"

namespace vrl {

void lcorem(int NDEG, int NTESS, int IANCHE, float SEMB, float DLEMB0, float LEVRES, float PAREMB, float& DLEMB,
            std::ostream* con) {
  const double P = (static_cast<double>(NDEG) - 0.5 * static_cast<double>(NTESS)) * static_cast<double>(LEVRES) +
                   static_cast<double>(PAREMB);
  const float s = static_cast<float>(std::sqrt(static_cast<double>(SEMB)));
  DLEMB = static_cast<float>(
      ((P * static_cast<double>(0.318310142f) + 1.0) * static_cast<double>(s) + static_cast<double>(DLEMB0)) *
      (1.0 - static_cast<double>(IANCHE)));

  if (con == nullptr) return;
  Record()
      .text(" LEVRES=")
      .fix(10, 5, LEVRES)
      .text(" PAREMB=")
      .fix(10, 5, PAREMB)
      .text(" DLEMB=")
      .fix(10, 5, DLEMB)
      .write(*con);
}

}  // namespace vrl
