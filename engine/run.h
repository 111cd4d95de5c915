// The data of one run: the instrument description (vrl/description.h)
// and every variable of the scale and of the note evaluation, owned by the
// driver and handed to the routines by reference. A Run is created zeroed
// (value-initialised) and lives for the whole run; there are no global
// variables.
//
// Lists are 0-based here: hole i and degree i of the report are entry i-1.
// Every real is single precision except SCOL, OMIN and OMAX, which are kept
// in double precision.
#ifndef VRL_ENGINE_RUN_H_
#define VRL_ENGINE_RUN_H_

#include <array>
#include <string>

#include "vrl/description.h"
#include "vrl/model.h"

namespace vrl {

// A note as it sounds, beside the described search's choice: a sweep of
// its own centred on the frequency the note aims at (the same span of
// 0.706 to 1.3 times it, the same 100 points), the true zeros of that
// sweep (modes/modes.h) and the one nearest the aim. Every real is single
// precision but pole.
struct SoundNote {
  float AIM;                                  // angular frequency aimed at: OREF or the note's target
  std::array<float, kSweepSamples> AB, ORD;   // its sweep (the described one when AIM is OREF)
  double pole;                                // angular frequency of the reactance's pole; NaN: none
  int NZ;                                     // true zeros found
  std::array<float, kSweepSamples + 1> ZPOS;  // their positions, increasing
  float OTUBE;                                // the zero nearest AIM (NaN: none)
  float CENTS, SJUS;                          // OTUBE against OREF, as the described figures are formed
  ModeWarning warning;                        // where AIM lies against the zeros
  bool described_pole;                        // the described search took the crossing at the pole
};

struct Run : Description {
  // --- The scale.
  std::array<float, kMaxDegrees> OGAM;          // target angular frequency of each degree
  std::array<std::string, kMaxDegrees> NOMNOT;  // 5-character note name of each degree

  // --- The dialogue and the note being evaluated.
  int IDEG;                               // degree typed at the console
  int NDEG;                               // degree being evaluated (1-based)
  std::array<float, kMaxHoles> CP;        // hole states of the note: 0 open, 1 closed
  std::array<float, kMaxHoles> LCORRIGE;  // corrected length of each hole
  std::array<float, kMaxHoles> PCOR;      // (radius / RREF)^0.39 of each hole, for lcor
  float DLEMB;                            // embouchure length correction
  double SCOL;                            // cross-section of the embouchure neck
  float LEMB;                             // effective length of the window's air plug
  float OREF;                             // target angular frequency of the note
  double OMIN, OMAX;                      // bounds of the sweep
  int NPTS;                               // sweep points, 100
  float OMEGA;                            // angular frequency of the sweep point
  float MA, KA;                           // mass and stiffness of the excitation oscillator
  float REACT;                            // reactance at the window at OMEGA
  std::array<float, kSweepCapacity> AB;   // swept angular frequencies
  std::array<float, kSweepSamples> ORD;   // reactance at each of them
  int NZ;                                 // zero crossings found
  std::array<float, kMaxZeros> ZPOS;      // their positions
  float CENTS;                            // deviation of the mode from the target, cents
  float SJUS;                             // |OTUBE - OREF| / OREF, a ratio
  float OTUBE;                            // angular frequency of the selected mode
  int ISIGNE;                             // running sign of the zero finder, carried across notes

  // --- The note as it sounds, when the note loop is asked for it.
  SoundNote sound;
};

}  // namespace vrl

#endif  // VRL_ENGINE_RUN_H_
