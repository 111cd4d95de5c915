// The note evaluation. Intermediates are doubles; LEMB and OMEGA are the
// values rounded to single precision.
#include "engine/note.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "acoustics/anche.h"
#include "acoustics/lcor.h"
#include "acoustics/lcorem.h"
#include "acoustics/lvorel.h"
#include "modes/modes.h"
#include "modes/proxi.h"
#include "modes/zero.h"
#include "scale/doigt.h"
#include "textio/fields.h"

namespace vrl {

namespace {

// The oscillator's mass and stiffness at a sweep's last point, and that
// point's angular frequency.
struct SweepEnd {
  float OMEGA = 0.0f, MA = 0.0f, KA = 0.0f;
};

// The points k = 1 to npts of a sweep from omin to omax: OMEGA_k =
// omin + (k (omax - omin)) / npts as one float (the product first, then
// times 1/npts), into AB[k-1], and the reactance there into ORD[k-1].
// Every point is formed on its own from values fixed along the sweep, so
// that the compiler may form several at once (SSE2 holds two doubles): the
// air jet with a coupling, the common case, has a loop of its own without
// a branch, of exactly 100 points; any other case takes anche and
// lvorel_react point by point. Either way each value is the same
// operations on the same operands, in the same order, as one point alone.
// REQUIRES: AB and ORD hold npts entries and do not overlap.
SweepEnd sweep_points(const Run& run, const LvorelSweep& sweep, double omin, double omax, int npts,
                      float* __restrict AB, float* __restrict ORD) {
  const double width = omax - omin;
  const double inv_npts = 1.0 / static_cast<double>(npts);
  SweepEnd end;
  if (run.IANCHE != 1 && !sweep.no_coupling && npts == kSweepSamples) {
    const AirJet jet = air_jet(run.BJET, run.LJET, run.KJET, run.HJET, run.VJET, run.DVJET, run.RHO);
    const LvorelSweep s = sweep;
    for (int point = 0; point < kSweepSamples; ++point) {
      const double k = static_cast<double>(point + 1);
      const float omega = static_cast<float>(omin + (k * width) * inv_npts);
      AB[point] = omega;
      ORD[point] = lvorel_react_coupled(s, omega, jet.MA, air_jet_ka(jet, omega));
    }
    end.OMEGA = AB[kSweepSamples - 1];
    end.MA = jet.MA;
    end.KA = air_jet_ka(jet, end.OMEGA);
    return end;
  }
  double k = 1.0;
  for (int point = 0; point < npts; ++point, k += 1.0) {
    end.OMEGA = static_cast<float>(omin + (k * width) * inv_npts);
    anche(end.OMEGA, run.BJET, run.LJET, run.KJET, run.HJET, run.VJET, run.DVJET, run.IANCHE, run.RHO, end.MA, end.KA);
    AB[point] = end.OMEGA;
    ORD[point] = lvorel_react(sweep, end.OMEGA, end.MA, end.KA);
  }
  return end;
}

}  // namespace

double prepare_sweep(Run& run) {
  const double dcol = static_cast<double>(run.DCOL);
  run.SCOL = (dcol * dcol) * static_cast<double>(0.7853975f);
  run.NPTS = kSweepSamples;
  lcor_powers(run.DTROU, run.NTROU, run.KTROU, run.RREF, run.PCOR);
  return 1.0 / run.SCOL;
}

void evaluate_note(Run& run, double inv_scol, std::ostream* con) {
  prepare_note(run, inv_scol, con);
  described_search(run, con);
}

void prepare_note(Run& run, double inv_scol, std::ostream* con) {
  doigt(run.NDEG, run.DOIGTE, run.NTROU, run.CP);
  lcor_with_powers(run.LBRUTE, run.CP, run.DTROU, run.NTROU, run.KTROU, run.PCOR, run.LCORRIGE, con);
  lcorem(run.NDEG, run.NTESS, run.IANCHE, run.SEMB, run.DLEMB0, run.LEVRES, run.PAREMB, run.DLEMB, con);
  run.LEMB = static_cast<float>((static_cast<double>(run.LCOL) * static_cast<double>(run.SEMB)) * inv_scol +
                                static_cast<double>(run.DLEMB));
  run.OREF = run.OGAM[static_cast<std::size_t>(run.NDEG - 1)];
}

LvorelSweep note_sweep(const Run& run) {
  const LvorelNote resonator = lvorel_note(run.NTROU, run.DTROU, run.LCORRIGE, run.CP, run.GAIN, run.PHASE);
  return lvorel_sweep(resonator, run.PATM, run.GAMMA, run.RHO, run.VINT, run.LEMB, run.SEMB, run.GAIN);
}

void described_search(Run& run, std::ostream* con) { described_search(run, note_sweep(run), con); }

void described_search(Run& run, const LvorelSweep& sweep, std::ostream* con) {
  run.OMIN = static_cast<double>(run.OREF) * static_cast<double>(0.7f);
  run.OMAX = static_cast<double>(run.OREF) * static_cast<double>(1.3f);
  if (con != nullptr) write_line(*con, " AVANT LE BALAYAGE EN FREQUENCE");

  const SweepEnd end = sweep_points(run, sweep, run.OMIN, run.OMAX, run.NPTS, run.AB.data(), run.ORD.data());
  if (run.NPTS > 0) {
    run.OMEGA = end.OMEGA;
    run.MA = end.MA;
    run.KA = end.KA;
    run.REACT = run.ORD[static_cast<std::size_t>(run.NPTS - 1)];
  }

  zero(run.NPTS, std::span(run.AB).first(static_cast<std::size_t>(run.NPTS)), run.ORD, run.ISIGNE, run.NZ, run.ZPOS,
       con);
  proxi(run.OREF, run.ZPOS, run.NZ, run.CENTS, run.SJUS, run.OTUBE, con);
  if (con == nullptr) return;
  Record()
      .text(" OREF,OTUBE,SJUS,CENTS =")
      .fix(15, 5, run.OREF)
      .fix(15, 5, run.OTUBE)
      .fix(15, 5, run.SJUS)
      .fix(15, 5, run.CENTS)
      .write(*con);
}

namespace {

// The 100 points of a sweep around centre, as described_search forms them
// around OREF.
void sweep_around(const Run& run, const LvorelSweep& sweep, float centre, std::span<float> AB, std::span<float> ORD) {
  const double omin = static_cast<double>(centre) * static_cast<double>(0.7f);
  const double omax = static_cast<double>(centre) * static_cast<double>(1.3f);
  sweep_points(run, sweep, omin, omax, kSweepSamples, AB.data(), ORD.data());
}

}  // namespace

void sound_search(Run& run, float AIM, bool described_ran) { sound_search(run, note_sweep(run), AIM, described_ran); }

void sound_search(Run& run, const LvorelSweep& sweep, float AIM, bool described_ran) {
  SoundNote& s = run.sound;
  s.AIM = AIM;
  // The pole: X = G GPR / VINT - OMEGA^2 = 0.
  s.pole = sweep.GV > 0.0 && std::isfinite(sweep.GV) ? std::sqrt(sweep.GV) : std::numeric_limits<double>::quiet_NaN();
  const auto react = [&run, &sweep](float omega) {
    float MA = 0.0f, KA = 0.0f;
    anche(omega, run.BJET, run.LJET, run.KJET, run.HJET, run.VJET, run.DVJET, run.IANCHE, run.RHO, MA, KA);
    return lvorel_react(sweep, omega, MA, KA);
  };

  const bool described_sweep = described_ran && AIM == run.OREF;
  if (described_sweep) {
    std::copy_n(run.AB.begin(), kSweepSamples, s.AB.begin());
    s.ORD = run.ORD;
  } else {
    sweep_around(run, sweep, AIM, s.AB, s.ORD);
  }
  const TrueZeros found = true_zeros(s.AB, s.ORD, s.pole, react, s.ZPOS);
  s.NZ = found.count;

  // The pole's bracket in the described sweep: the one true_zeros found
  // when the two sweeps are one.
  s.described_pole = false;
  const int k = !described_ran    ? -1
                : described_sweep ? found.pole_bracket
                                  : pole_bracket(std::span(run.AB).first(kSweepSamples), s.pole);
  if (k >= 0 && std::isfinite(run.OTUBE)) {
    // The described choice lies at the pole when it was interpolated in
    // the pole's bracket, across a sign change of the samples there.
    const std::size_t i = static_cast<std::size_t>(k);
    const bool change = (run.ORD[i] > 0.0f && run.ORD[i + 1] < 0.0f) || (run.ORD[i] < 0.0f && run.ORD[i + 1] > 0.0f);
    s.described_pole = change && run.AB[i] < run.OTUBE && run.OTUBE < run.AB[i + 1];
  }

  s.warning = mode_warning(AIM, s.ZPOS, s.NZ);
  if (s.NZ == 0) {
    s.OTUBE = s.CENTS = s.SJUS = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  float cents_to_aim = 0.0f, sjus_to_aim = 0.0f;
  proxi(AIM, s.ZPOS, s.NZ, cents_to_aim, sjus_to_aim, s.OTUBE, nullptr);
  deviation(run.OREF, s.OTUBE, s.CENTS, s.SJUS);
}

void evaluate_sound_note(Run& run, double inv_scol, float AIM) {
  prepare_note(run, inv_scol, nullptr);
  sound_search(run, AIM, false);
}

}  // namespace vrl
