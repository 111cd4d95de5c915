// Playing-mode selection.
#include "modes/proxi.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "textio/fields.h"

namespace vrl {

void proxi(float OREF, std::span<const float> ZPOS, int NZ, float& CENTS, float& SJUS, float& OTUBE,
           std::ostream* con) {
  const double oref = static_cast<double>(OREF);

  int IMODE = 0;
  bool above = false;  // a zero strictly above the target was found
  float DPREC = 0.0f;  // ZPOS(I-1) - OREF, the zero just below
  for (int I = 1; I <= NZ; ++I) {
    const double D = static_cast<double>(ZPOS[static_cast<std::size_t>(I - 1)]) - oref;
    if (D > 0.0) {
      above = true;
      if (I == 1) {
        IMODE = 1;
        if (con != nullptr) {
          write_line(*con, " ATTENTION, LA FREQUENCE THEORIQUE EST EN DECA DE");
          write_line(*con, " LA FREQUENCE DU PREMIER MODE TROUVE");
        }
      } else {
        IMODE = (D + static_cast<double>(DPREC) <= 0.0) ? I : I - 1;
      }
      break;
    }
    DPREC = static_cast<float>(D);
  }
  if (!above) {
    IMODE = NZ;
    if (con != nullptr) {
      write_line(*con, " ATTENTION, LA FREQUENCE THEORIQUE EST AU DELA DE");
      write_line(*con, " LA FREQUENCE DU DERNIER MODE TROUVE");
    }
  }

  if (IMODE <= 0) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OTUBE = nan;
    CENTS = nan;
    SJUS = nan;
    return;
  }

  OTUBE = ZPOS[static_cast<std::size_t>(IMODE - 1)];
  deviation(OREF, OTUBE, CENTS, SJUS);
}

void deviation(float OREF, float OTUBE, float& CENTS, float& SJUS) {
  const double oref = static_cast<double>(OREF);
  const double otube = static_cast<double>(OTUBE);
  const float log_ratio = static_cast<float>(std::log(otube / oref));
  const float ln2 = static_cast<float>(std::log(2.0));
  CENTS = static_cast<float>((1200.0 * static_cast<double>(log_ratio)) / static_cast<double>(ln2));
  SJUS = static_cast<float>(std::fabs(otube - oref) / oref);
}

ModeWarning mode_warning(float OREF, std::span<const float> ZPOS, int NZ) {
  if (NZ <= 0) return ModeWarning::kNoMode;
  const double oref = static_cast<double>(OREF);
  // The same comparisons as proxi's walk: the first zero strictly above the
  // target decides.
  for (int I = 1; I <= NZ; ++I) {
    if (static_cast<double>(ZPOS[static_cast<std::size_t>(I - 1)]) - oref > 0.0) {
      return I == 1 ? ModeWarning::kBelowFirstMode : ModeWarning::kNone;
    }
  }
  return ModeWarning::kAboveLastMode;
}

}  // namespace vrl
