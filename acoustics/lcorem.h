// Embouchure correction: the extra length of the window's air plug for the
// current note.
#ifndef VRL_ACOUSTICS_LCOREM_H_
#define VRL_ACOUSTICS_LCOREM_H_

#include <ostream>

namespace vrl {

// DLEMB = (1 - IANCHE) (DLEMB0 + sqrt(SEMB) (1 + P/pi)), with the embouchure
// parameter P = (NDEG - NTESS/2) LEVRES + PAREMB, which equals PAREMB at the
// middle of the scale.
//
//   NDEG    degree of the note
//   NTESS   number of degrees, as the driver holds it for this note
//   IANCHE  excitation selector: 1 (reed) removes the correction, 0 keeps
//           it whole, any other value scales it by 1 - IANCHE
//   SEMB    area of the window
//   DLEMB0  fixed length added to the correction
//   LEVRES  change of P per degree (dimensionless)
//   PAREMB  P at the middle of the scale (dimensionless)
//   DLEMB   the correction, a length (out)
//
// sqrt(SEMB) and DLEMB are rounded to float; P stays double; 1/pi is the
// float 0.318310142 (1/3.14159). Writes one line to the trace con (null: none):
//   " LEVRES="  LEVRES  " PAREMB="  PAREMB  " DLEMB="  DLEMB
// Nothing is validated: a negative SEMB gives a NaN.
void lcorem(int NDEG, int NTESS, int IANCHE, float SEMB, float DLEMB0, float LEVRES, float PAREMB, float& DLEMB,
            std::ostream* con);

}  // namespace vrl

#endif  // VRL_ACOUSTICS_LCOREM_H_
