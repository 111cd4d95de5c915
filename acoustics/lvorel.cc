// Resonator response. Called at every point of every sweep: no allocation.
#include "acoustics/lvorel.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "textio/capacities.h"

namespace vrl {

LvorelNote lvorel_note(int NTROU, std::span<const float> DTROU,
                       std::span<const float> LCORRIGE,
                       std::span<const float> CP, float GAIN, float PHASE) {
  const double pi = std::acos(-1.0);

  // Hole areas, rounded to float; refilled for holes 1..NTROU on every call.
  std::array<float, kMaxHoles> STROU;
  for (int n = 0; n < NTROU; ++n) {
    const std::size_t k = static_cast<std::size_t>(n);
    const double d = static_cast<double>(DTROU[k]);
    STROU[k] = static_cast<float>((d * d) * (pi * 0.25));
  }

  // Conductance of the open holes, summed in hole order.
  LvorelNote note{};
  for (int n = 0; n < NTROU; ++n) {
    const std::size_t k = static_cast<std::size_t>(n);
    note.G += (1.0 - static_cast<double>(CP[k])) *
              (static_cast<double>(STROU[k]) / static_cast<double>(LCORRIGE[k]));
  }

  const double gain = static_cast<double>(GAIN);
  const double phase = static_cast<double>(PHASE);
  note.J_re = gain * std::cos(phase);
  note.J_im = gain * std::sin(phase);
  return note;
}

void lvorel_point(const LvorelNote& note, float PATM, float GAMMA, float RHO,
                  float VINT, float OMEGA, float LEMB, float SEMB, float MA,
                  float KA, float GAIN, float& REACT) {
  const double omega = static_cast<double>(OMEGA);
  const double rho = static_cast<double>(RHO);
  const double lemb = static_cast<double>(LEMB);
  const double semb = static_cast<double>(SEMB);
  const double vint = static_cast<double>(VINT);

  const double GPR =
      (static_cast<double>(GAMMA) * static_cast<double>(PATM)) / rho;
  const double X = (note.G * GPR) / vint - omega * omega;
  const double Y = (GPR * semb) / (vint * lemb);

  // ZA is i times a real quantity. Its real part is kept as that quantity
  // times 0: zero while the factors are finite, NaN when they are not (at
  // the pole X = 0, for one), and it enters REACT through Im(J).
  const double inv_x_semb = 1.0 / (X * semb);
  const float ZA_re = static_cast<float>(
      (((((X + Y) * 0.0) * rho) * lemb) * omega) * inv_x_semb);
  const float ZA_im =
      static_cast<float>(((X + Y) * (rho * lemb)) * (inv_x_semb * omega));

  if (std::fabs(static_cast<double>(GAIN)) < static_cast<double>(0.00001f)) {
    REACT = ZA_im;
    return;
  }

  const float ZT_im = static_cast<float>(
      (omega * static_cast<double>(MA) - static_cast<double>(KA) / omega) *
      (1.0 / (semb * semb)));

  const double J_re = note.J_re;
  const double J_im = note.J_im;
  const double D = J_re * J_re + J_im * J_im;
  REACT = static_cast<float>(((J_re / D) * static_cast<double>(ZA_im) -
                              (J_im / D) * static_cast<double>(ZA_re)) +
                             static_cast<double>(ZT_im));
}

void lvorel(int NTROU, float PATM, float GAMMA, float RHO, float VINT,
            std::span<const float> DTROU, std::span<const float> LCORRIGE,
            float OMEGA, std::span<const float> CP, float LEMB, float SEMB,
            float MA, float KA, float GAIN, float PHASE, float& REACT) {
  const LvorelNote note = lvorel_note(NTROU, DTROU, LCORRIGE, CP, GAIN, PHASE);
  lvorel_point(note, PATM, GAMMA, RHO, VINT, OMEGA, LEMB, SEMB, MA, KA, GAIN,
               REACT);
}

}  // namespace vrl
