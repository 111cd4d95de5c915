// The instrument description: every value of a "vrl.dat" file, read once
// from a stream or a text, with the lines each value record was read from.
//
//   vrl::Description d = vrl::load_description(text, "my.dat");  // or (stream, "my.dat")
//   d.DTROU[0] = 0.0085f;  // hole 1's diameter, set by hand
//   int holes = d.NTROU;
//
// Reals are single precision, in the coherent units the description was
// written in (nothing is converted); DIAPAS is in hertz. The lists are
// 0-based: hole i and degree i of the file are entry i-1.
#ifndef VRL_DESCRIPTION_H_
#define VRL_DESCRIPTION_H_

#include <array>
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include "vrl/model.h"

namespace vrl {

// The value records of a description, in file order. The fingering rows
// count as one record.
enum class ValueRecord {
  kAir,         // RHO GAMMA PATM and the four reserved values
  kVolume,      // VINT
  kHoleCount,   // NTROU
  kDiameters,   // DTROU
  kLengths,     // LBRUTE
  kClasses,     // KTROU
  kReferences,  // RREF
  kPitch,       // DIAPAS
  kDegrees,     // NTESS IDECAL
  kFingering,   // one row per degree
  kEmbouchure,  // DCOL LCOL DLEMB0 SEMB
  kExcitation,  // IANCHE GAIN PHASE BJET LJET KJET HJET VJET DVJET LEVRES PAREMB
};
constexpr int kValueRecordCount = 12;

// The lines a value record was read from, numbered from 1: a record that
// ran over several lines (or over blank lines) spans all of them. A record
// that was not read has first = last = 0.
struct LineSpan {
  int first;
  int last;
};

// Every value of the description, with the names of the report. A
// Description is created zeroed (value-initialised); the reader fills what
// the file gives, and leaves the entries beyond NTROU holes and NTESS
// degrees zero.
struct Description {
  std::string title;                          // the title line (record 1), 80 characters
  std::string LIGNE;                          // the last title or comment line (80 characters)
  float RHO;                                  // density of the air
  float GAMMA;                                // ratio of specific heats: GAMMA*PATM/RHO is c^2
  float PATM;                                 // atmospheric pressure
  std::array<float, 4> RESERVE;               // four further values of that record: echoed, used by nothing
  float VINT;                                 // inner volume of the vessel
  int NTROU;                                  // number of finger holes (zero or less: none)
  std::array<float, kMaxHoles> DTROU;         // diameter of each hole
  std::array<float, kMaxHoles> LBRUTE;        // geometric length of each hole
  std::array<int, kMaxHoles> KTROU;           // correction class of each hole
  std::array<float, kMaxHoles> RREF;          // reference length of each hole
  float DIAPAS;                               // frequency of LA, in hertz
  int NTESS;                                  // degrees of the scale (zero or less: none)
  int IDECAL;                                 // semitone steps from degree 1 up to the reference LA
  FingeringTable DOIGTE;                      // fingering: row = degree, 0 open, 1 closed
  float DCOL;                                 // diameter of the embouchure neck
  float LCOL;                                 // length of the embouchure neck
  float DLEMB0;                               // fixed term of the embouchure correction
  float SEMB;                                 // area of the window (embouchure)
  int IANCHE;                                 // 1: reed excitation; any other value: air jet
  float GAIN;                                 // magnitude of the coupling factor
  float PHASE;                                // phase of the coupling factor, radians
  float BJET, LJET, KJET, HJET, VJET, DVJET;  // excitation oscillator
  float LEVRES;                               // change of the embouchure parameter per degree
  float PAREMB;                               // embouchure parameter at the middle of the scale

  // Where each value record stands in the file, indexed by ValueRecord.
  std::array<LineSpan, kValueRecordCount> spans;

  const LineSpan& span(ValueRecord record) const { return spans[static_cast<std::size_t>(record)]; }
};

// Reads a description from the stream's current position up to the end of
// its last record (what follows is not read); name is the stream's name in
// error messages. A reading fault, or a count beyond the capacities (more
// than kMaxHoles holes or kMaxDegrees degrees), throws a vrl::Error naming
// the stream and the line. The stream's exception mask is not used while
// it is read and is the same afterwards. The values are not otherwise
// validated: a NaN or a zero size is read as it stands and shows in the
// results.
Description load_description(std::istream& in, const std::string& name);

// The same from the whole text of a description, with the same result and
// the same faults as the stream form.
Description load_description(std::string_view text, const std::string& name = "vrl.dat");

}  // namespace vrl

#endif  // VRL_DESCRIPTION_H_
