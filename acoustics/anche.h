// The excitation oscillator: mass and stiffness of the air jet (or of a
// solid reed) at the driving frequency.
#ifndef VRL_ACOUSTICS_ANCHE_H_
#define VRL_ACOUSTICS_ANCHE_H_

namespace vrl {

// With the effective jet speed U = VJET + DVJET (OMEGA/OMEGA0 - 1), where
// OMEGA0 = KJET VJET / LJET is the jet's natural angular frequency:
//
//   air jet (IANCHE != 1):  MA = RHO HJET BJET LJET
//                           KA = (KJET U / LJET)^2 MA   (MA as rounded)
//   solid reed (IANCHE 1):  KA = 2 KJET^2 U BJET HJET^3 / LJET^3
//                           MA = 250 BJET LJET HJET     (RHO unused)
//
//   OMEGA  driving angular frequency, rad/s
//   BJET   width of the jet or reed
//   LJET   length of the jet (flue to edge) or of the reed
//   KJET   dimensionless ratio fixing the natural frequency
//   HJET   thickness of the jet or reed
//   VJET   jet speed at the natural frequency
//   DVJET  change of the jet speed per unit of relative detuning
//   IANCHE excitation selector
//   RHO    air density
//   MA, KA mass and stiffness of the oscillator (out, rounded to float)
//
// U stays double. Nothing is validated: a zero VJET, KJET or LJET gives
// non-finite values. Defined here so that a sweep's loop holds it inline.
inline void anche(float OMEGA, float BJET, float LJET, float KJET, float HJET, float VJET, float DVJET, int IANCHE,
                  float RHO, float& MA, float& KA) {
  const double omega = static_cast<double>(OMEGA);
  const double b = static_cast<double>(BJET);
  const double l = static_cast<double>(LJET);
  const double k = static_cast<double>(KJET);
  const double h = static_cast<double>(HJET);
  const double v = static_cast<double>(VJET);

  const double U = ((l * omega) / (v * k) - 1.0) * static_cast<double>(DVJET) + v;

  if (IANCHE != 1) {
    MA = static_cast<float>((h * static_cast<double>(RHO)) * (b * l));
    const double w = (k * U) / l;
    KA = static_cast<float>((w * w) * static_cast<double>(MA));
  } else {
    KA = static_cast<float>((((h * h) * (U * h)) * (2.0 * (k * k))) * ((b / l) / (l * l)));
    MA = static_cast<float>((b * (h * 500.0)) * (l * 0.5));
  }
}

// The air jet (IANCHE != 1) in two steps, for a sweep's loop without a
// branch: its mass, which does not depend on OMEGA, and the factors of its
// stiffness are taken once, then air_jet_ka gives anche's KA at one OMEGA
// to the bit (the same operations on the same operands, in the same order).
struct AirJet {
  double l, k, v, dv;
  double vk;  // VJET KJET
  float MA;   // anche's MA, rounded to float
};
inline AirJet air_jet(float BJET, float LJET, float KJET, float HJET, float VJET, float DVJET, float RHO) {
  AirJet j;
  j.l = static_cast<double>(LJET);
  j.k = static_cast<double>(KJET);
  j.v = static_cast<double>(VJET);
  j.dv = static_cast<double>(DVJET);
  j.vk = j.v * j.k;
  j.MA = static_cast<float>((static_cast<double>(HJET) * static_cast<double>(RHO)) * (static_cast<double>(BJET) * j.l));
  return j;
}
inline float air_jet_ka(const AirJet& j, float OMEGA) {
  const double U = ((j.l * static_cast<double>(OMEGA)) / j.vk - 1.0) * j.dv + j.v;
  const double w = (j.k * U) / j.l;
  return static_cast<float>((w * w) * static_cast<double>(j.MA));
}

}  // namespace vrl

#endif  // VRL_ACOUSTICS_ANCHE_H_
