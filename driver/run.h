// The data of one run: every variable of the instrument description and of
// the note evaluation, owned by the driver and handed to the routines by
// reference. A Run is created zeroed (value-initialised) and lives for the
// whole run; there are no global variables.
//
// Lists are 0-based here: hole i and degree i of the report are entry i-1.
// Every real is single precision except SCOL, OMIN and OMAX, which are kept
// in double precision.
#ifndef VRL_DRIVER_RUN_H_
#define VRL_DRIVER_RUN_H_

#include <array>
#include <string>

#include "driver/capacities.h"
#include "scale/doigt.h"

namespace vrl {

struct Run {
  // --- Read from the instrument description, in file order.
  std::string LIGNE;      // the last title or comment line (80 characters)
  float RHO;              // density of the air
  float GAMMA;            // ratio of specific heats: GAMMA*PATM/RHO is c^2
  float PATM;             // atmospheric pressure
  std::array<float, 4> RESERVE;  // four further values of that record: echoed, used by nothing
  float VINT;             // inner volume of the vessel
  int NTROU;              // number of finger holes
  std::array<float, kMaxHoles> DTROU;   // diameter of each hole
  std::array<float, kMaxHoles> LBRUTE;  // geometric length of each hole
  std::array<int, kMaxHoles> KTROU;     // correction class of each hole
  std::array<float, kMaxHoles> RREF;    // reference length of each hole
  float DIAPAS;           // frequency of LA, in hertz
  int NTESS;              // degrees of the scale (replaced by a typed degree)
  int IDECAL;             // semitone steps from degree 1 up to the reference LA
  FingeringTable DOIGTE;  // fingering: row = degree, 0 open, 1 closed
  float DCOL;             // diameter of the embouchure neck
  float LCOL;             // length of the embouchure neck
  float DLEMB0;           // fixed term of the embouchure correction
  float SEMB;             // area of the window (embouchure)
  int IANCHE;             // 1: reed excitation; any other value: air jet
  float GAIN;             // magnitude of the coupling factor
  float PHASE;            // phase of the coupling factor, radians
  float BJET, LJET, KJET, HJET, VJET, DVJET;  // excitation oscillator
  float LEVRES;           // change of the embouchure parameter per degree
  float PAREMB;           // embouchure parameter at the middle of the scale

  // --- The scale.
  std::array<float, kMaxDegrees> OGAM;         // target angular frequency of each degree
  std::array<std::string, kMaxDegrees> NOMNOT;  // 5-character note name of each degree

  // --- The dialogue and the note being evaluated.
  int IDEG;               // degree typed at the console
  int NDEG;               // degree being evaluated (1-based)
  std::array<float, kMaxHoles> CP;        // hole states of the note: 0 open, 1 closed
  std::array<float, kMaxHoles> LCORRIGE;  // corrected length of each hole
  float DLEMB;            // embouchure length correction
  double SCOL;            // cross-section of the embouchure neck
  float LEMB;             // effective length of the window's air plug
  float OREF;             // target angular frequency of the note
  double OMIN, OMAX;      // bounds of the sweep
  int NPTS;               // sweep points, 100
  float OMEGA;            // angular frequency of the sweep point
  float MA, KA;           // mass and stiffness of the excitation oscillator
  float REACT;            // reactance at the window at OMEGA
  std::array<float, kSweepCapacity> AB;   // swept angular frequencies
  std::array<float, kSweepSamples> ORD;   // reactance at each of them
  int NZ;                 // zero crossings found
  std::array<float, kMaxZeros> ZPOS;      // their positions
  float CENTS;            // deviation of the mode from the target, cents
  float SJUS;             // |OTUBE - OREF| / OREF, a ratio
  float OTUBE;            // angular frequency of the selected mode
  int ISIGNE;             // running sign of the zero finder, carried across notes
};

}  // namespace vrl

#endif  // VRL_DRIVER_RUN_H_
