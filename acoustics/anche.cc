// The excitation oscillator.
#include "acoustics/anche.h"

namespace vrl {

void anche(float OMEGA, float BJET, float LJET, float KJET, float HJET,
           float VJET, float DVJET, int IANCHE, float RHO, float& MA,
           float& KA) {
  const double omega = static_cast<double>(OMEGA);
  const double b = static_cast<double>(BJET);
  const double l = static_cast<double>(LJET);
  const double k = static_cast<double>(KJET);
  const double h = static_cast<double>(HJET);
  const double v = static_cast<double>(VJET);

  const double U =
      ((l * omega) / (v * k) - 1.0) * static_cast<double>(DVJET) + v;

  if (IANCHE != 1) {
    MA = static_cast<float>((h * static_cast<double>(RHO)) * (b * l));
    const double w = (k * U) / l;
    KA = static_cast<float>((w * w) * static_cast<double>(MA));
  } else {
    KA = static_cast<float>((((h * h) * (U * h)) * (2.0 * (k * k))) *
                            ((b / l) / (l * l)));
    MA = static_cast<float>((b * (h * 500.0)) * (l * 0.5));
  }
}

}  // namespace vrl
