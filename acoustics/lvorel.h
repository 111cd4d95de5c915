// Resonator response: the reactance of the whole instrument seen at the
// embouchure window, at one driving frequency.
#ifndef VRL_ACOUSTICS_LVOREL_H_
#define VRL_ACOUSTICS_LVOREL_H_

#include <span>

namespace vrl {

// REACT = Im(ZA / J + ZT), where
//
//   ZA = i OMEGA (RHO LEMB / SEMB) (X + Y) / X   the vessel through the window
//        X = G GPR / VINT - OMEGA^2,  Y = GPR SEMB / (VINT LEMB)
//        G = sum of (1 - CP) STROU / LCORRIGE over the holes, STROU = pi D^2/4
//        GPR = GAMMA PATM / RHO, the squared speed of sound
//   ZT = i (OMEGA MA - KA / OMEGA) / SEMB^2      the excitation oscillator
//   J  = GAIN e^(i PHASE)                        the coupling
//
// and REACT = Im(ZA) alone when |GAIN| < 0.00001 (the float constant, strict
// comparison). Im(ZA) vanishes at the Helmholtz resonance of the vessel,
// OMEGA^2 = GPR (G + SEMB/LEMB) / VINT, and has a pole where X = 0.
//
//   NTROU     number of holes (zero or less: no hole vents the cavity)
//   PATM, GAMMA, RHO  pressure, ratio of specific heats, air density
//   VINT      inner volume of the vessel
//   DTROU     diameter of each hole (only its square enters)
//   LCORRIGE  corrected length of each hole
//   OMEGA     driving angular frequency, rad/s
//   CP        state of each hole: 0 open, 1 closed
//   LEMB      length of the window's air plug, embouchure correction included
//   SEMB      area of the window
//   MA, KA    mass and stiffness of the excitation oscillator
//   GAIN      amplitude of the coupling (its sign counts)
//   PHASE     phase of the coupling, radians
//   REACT     the reactance (out)
//
// The hole areas, Re(ZA), Im(ZA), Im(ZT) and REACT are rounded to float;
// G, GPR, X, Y and J stay double. No division is guarded: a zero volume,
// area, length or frequency, or OMEGA exactly at the pole, gives a
// non-finite REACT.
// REQUIRES: NTROU <= kMaxHoles; DTROU, LCORRIGE and CP hold NTROU entries.
void lvorel(int NTROU, float PATM, float GAMMA, float RHO, float VINT, std::span<const float> DTROU,
            std::span<const float> LCORRIGE, float OMEGA, std::span<const float> CP, float LEMB, float SEMB, float MA,
            float KA, float GAIN, float PHASE, float& REACT);

// lvorel in two steps, for a sweep: what does not depend on OMEGA (the hole
// conductance G and the coupling J) is formed once per note, then each point
// costs a few operations. The two steps give lvorel's REACT to the bit.
struct LvorelNote {
  double G;           // sum of (1 - CP) STROU / LCORRIGE
  double J_re, J_im;  // GAIN cos PHASE, GAIN sin PHASE
};
LvorelNote lvorel_note(int NTROU, std::span<const float> DTROU, std::span<const float> LCORRIGE,
                       std::span<const float> CP, float GAIN, float PHASE);
void lvorel_point(const LvorelNote& note, float PATM, float GAMMA, float RHO, float VINT, float OMEGA, float LEMB,
                  float SEMB, float MA, float KA, float GAIN, float& REACT);

// The same split further for the sweep's inner loop: every factor that
// stays fixed along one note's sweep (the air, the volume, the window, the
// coupling) is formed once by lvorel_sweep, leaving two divisions per
// point in lvorel_react. lvorel_react(lvorel_sweep(note, ...), OMEGA, MA,
// KA) is lvorel_point's REACT to the bit: each factor is the same
// expression on the same operands, only computed earlier.
struct LvorelSweep {
  double GV;  // G GPR / VINT, with GPR = GAMMA PATM / RHO
  double Y;   // GPR SEMB / (VINT LEMB)
  double rho, lemb, semb;
  double rho_lemb;        // RHO LEMB
  double inv_semb2;       // 1 / SEMB^2
  double J_re_D, J_im_D;  // J_re / |J|^2, J_im / |J|^2
  bool no_coupling;       // |GAIN| below 1e-5: REACT is Im(ZA) alone
};
LvorelSweep lvorel_sweep(const LvorelNote& note, float PATM, float GAMMA, float RHO, float VINT, float LEMB, float SEMB,
                         float GAIN);

// lvorel_react's Im(ZA), and its REACT with the coupling (whatever
// s.no_coupling says): each without a branch, for a sweep's loop.
inline float lvorel_react_uncoupled(const LvorelSweep& s, float OMEGA) {
  const double omega = static_cast<double>(OMEGA);
  const double X = s.GV - omega * omega;
  const double inv_x_semb = 1.0 / (X * s.semb);
  return static_cast<float>(((X + s.Y) * s.rho_lemb) * (inv_x_semb * omega));
}
inline float lvorel_react_coupled(const LvorelSweep& s, float OMEGA, float MA, float KA) {
  const double omega = static_cast<double>(OMEGA);
  const double X = s.GV - omega * omega;

  // ZA is i times a real quantity. Its real part is kept as that quantity
  // times 0: zero while the factors are finite, NaN when they are not (at
  // the pole X = 0, for one), and it enters REACT through Im(J).
  const double inv_x_semb = 1.0 / (X * s.semb);
  const float ZA_im = static_cast<float>(((X + s.Y) * s.rho_lemb) * (inv_x_semb * omega));
  const float ZA_re = static_cast<float>((((((X + s.Y) * 0.0) * s.rho) * s.lemb) * omega) * inv_x_semb);

  const float ZT_im =
      static_cast<float>((omega * static_cast<double>(MA) - static_cast<double>(KA) / omega) * s.inv_semb2);

  return static_cast<float>((s.J_re_D * static_cast<double>(ZA_im) - s.J_im_D * static_cast<double>(ZA_re)) +
                            static_cast<double>(ZT_im));
}

inline float lvorel_react(const LvorelSweep& s, float OMEGA, float MA, float KA) {
  return s.no_coupling ? lvorel_react_uncoupled(s, OMEGA) : lvorel_react_coupled(s, OMEGA, MA, KA);
}

}  // namespace vrl

#endif  // VRL_ACOUSTICS_LVOREL_H_
