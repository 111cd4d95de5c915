// Resonator response. Called at every point of every sweep: no allocation.
#include "acoustics/lvorel.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "vrl/model.h"

namespace vrl {

LvorelNote lvorel_note(int NTROU, std::span<const float> DTROU, std::span<const float> LCORRIGE,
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
    note.G += (1.0 - static_cast<double>(CP[k])) * (static_cast<double>(STROU[k]) / static_cast<double>(LCORRIGE[k]));
  }

  const double gain = static_cast<double>(GAIN);
  const double phase = static_cast<double>(PHASE);
  note.J_re = gain * std::cos(phase);
  note.J_im = gain * std::sin(phase);
  return note;
}

LvorelSweep lvorel_sweep(const LvorelNote& note, float PATM, float GAMMA, float RHO, float VINT, float LEMB, float SEMB,
                         float GAIN) {
  LvorelSweep s{};
  s.rho = static_cast<double>(RHO);
  s.lemb = static_cast<double>(LEMB);
  s.semb = static_cast<double>(SEMB);
  const double vint = static_cast<double>(VINT);

  const double GPR = (static_cast<double>(GAMMA) * static_cast<double>(PATM)) / s.rho;
  s.GV = (note.G * GPR) / vint;
  s.Y = (GPR * s.semb) / (vint * s.lemb);
  s.rho_lemb = s.rho * s.lemb;
  s.inv_semb2 = 1.0 / (s.semb * s.semb);

  const double D = note.J_re * note.J_re + note.J_im * note.J_im;
  s.J_re_D = note.J_re / D;
  s.J_im_D = note.J_im / D;
  s.no_coupling = std::fabs(static_cast<double>(GAIN)) < static_cast<double>(0.00001f);
  return s;
}

void lvorel_point(const LvorelNote& note, float PATM, float GAMMA, float RHO, float VINT, float OMEGA, float LEMB,
                  float SEMB, float MA, float KA, float GAIN, float& REACT) {
  REACT = lvorel_react(lvorel_sweep(note, PATM, GAMMA, RHO, VINT, LEMB, SEMB, GAIN), OMEGA, MA, KA);
}

void lvorel(int NTROU, float PATM, float GAMMA, float RHO, float VINT, std::span<const float> DTROU,
            std::span<const float> LCORRIGE, float OMEGA, std::span<const float> CP, float LEMB, float SEMB, float MA,
            float KA, float GAIN, float PHASE, float& REACT) {
  const LvorelNote note = lvorel_note(NTROU, DTROU, LCORRIGE, CP, GAIN, PHASE);
  lvorel_point(note, PATM, GAMMA, RHO, VINT, OMEGA, LEMB, SEMB, MA, KA, GAIN, REACT);
}

}  // namespace vrl
