// The note evaluation. Intermediates are doubles; LEMB and OMEGA are the
// values rounded to single precision.
#include "engine/note.h"

#include <span>

#include "acoustics/anche.h"
#include "acoustics/lcor.h"
#include "acoustics/lcorem.h"
#include "acoustics/lvorel.h"
#include "scale/doigt.h"
#include "search/proxi.h"
#include "search/zero.h"
#include "textio/fields.h"

namespace vrl {

double prepare_sweep(Run& run) {
  const double dcol = static_cast<double>(run.DCOL);
  run.SCOL = (dcol * dcol) * static_cast<double>(0.7853975f);
  run.NPTS = kSweepSamples;
  lcor_powers(run.DTROU, run.NTROU, run.KTROU, run.RREF, run.PCOR);
  return 1.0 / run.SCOL;
}

void evaluate_note(Run& run, double inv_scol, std::ostream* con) {
  doigt(run.NDEG, run.DOIGTE, run.NTROU, run.CP);
  lcor_with_powers(run.LBRUTE, run.CP, run.DTROU, run.NTROU, run.KTROU, run.PCOR, run.LCORRIGE, con);
  lcorem(run.NDEG, run.NTESS, run.IANCHE, run.SEMB, run.DLEMB0, run.LEVRES, run.PAREMB, run.DLEMB, con);
  run.LEMB = static_cast<float>((static_cast<double>(run.LCOL) * static_cast<double>(run.SEMB)) * inv_scol +
                                static_cast<double>(run.DLEMB));
  run.OREF = run.OGAM[static_cast<std::size_t>(run.NDEG - 1)];
  run.OMIN = static_cast<double>(run.OREF) * static_cast<double>(0.7f);
  run.OMAX = static_cast<double>(run.OREF) * static_cast<double>(1.3f);
  if (con != nullptr) write_line(*con, " AVANT LE BALAYAGE EN FREQUENCE");

  const double width = run.OMAX - run.OMIN;
  const double inv_npts = 1.0 / static_cast<double>(run.NPTS);
  // The part of the resonator's response that does not change along the
  // sweep is formed once.
  const LvorelNote resonator = lvorel_note(run.NTROU, run.DTROU, run.LCORRIGE, run.CP, run.GAIN, run.PHASE);
  const LvorelSweep sweep =
      lvorel_sweep(resonator, run.PATM, run.GAMMA, run.RHO, run.VINT, run.LEMB, run.SEMB, run.GAIN);
  double k = 1.0;
  for (int point = 0; point < run.NPTS; ++point, k += 1.0) {
    run.OMEGA = static_cast<float>(run.OMIN + (k * width) * inv_npts);
    anche(run.OMEGA, run.BJET, run.LJET, run.KJET, run.HJET, run.VJET, run.DVJET, run.IANCHE, run.RHO, run.MA,
          run.KA);
    run.REACT = lvorel_react(sweep, run.OMEGA, run.MA, run.KA);
    run.AB[static_cast<std::size_t>(point)] = run.OMEGA;
    run.ORD[static_cast<std::size_t>(point)] = run.REACT;
  }

  zero(run.NPTS, std::span(run.AB).first(static_cast<std::size_t>(run.NPTS)), run.ORD, run.ISIGNE, run.NZ,
       run.ZPOS, con);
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

}  // namespace vrl
