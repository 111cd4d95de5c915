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
void lvorel(int NTROU, float PATM, float GAMMA, float RHO, float VINT,
            std::span<const float> DTROU, std::span<const float> LCORRIGE,
            float OMEGA, std::span<const float> CP, float LEMB, float SEMB,
            float MA, float KA, float GAIN, float PHASE, float& REACT);

// lvorel in two steps, for a sweep: what does not depend on OMEGA (the hole
// conductance G and the coupling J) is formed once per note, then each point
// costs a few operations. The two steps give lvorel's REACT to the bit.
struct LvorelNote {
  double G;           // sum of (1 - CP) STROU / LCORRIGE
  double J_re, J_im;  // GAIN cos PHASE, GAIN sin PHASE
};
LvorelNote lvorel_note(int NTROU, std::span<const float> DTROU,
                       std::span<const float> LCORRIGE,
                       std::span<const float> CP, float GAIN, float PHASE);
void lvorel_point(const LvorelNote& note, float PATM, float GAMMA, float RHO,
                  float VINT, float OMEGA, float LEMB, float SEMB, float MA,
                  float KA, float GAIN, float& REACT);

}  // namespace vrl

#endif  // VRL_ACOUSTICS_LVOREL_H_
