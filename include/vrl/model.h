// The model's vocabulary, shared by every layer of the library: the
// capacities of its stores, the fingering table, and what the mode
// selection can warn of.
//
//   d.DOIGTE[degree - 1][hole - 1] = 1;  // that hole closed for that degree
//   static_assert(vrl::kMaxHoles >= 15);
//
// The per-hole lists, the fingering table's columns and the resonator's
// hole-area table share kMaxHoles; the scale lists and the fingering
// table's rows share kMaxDegrees. A description that asks for more is
// refused when it is read (Fault::kCapacity), and a Description set by
// hand beyond them is refused by evaluate, tune and the rewrite
// (Fault::kInvalid).
#ifndef VRL_MODEL_H_
#define VRL_MODEL_H_

#include <array>

namespace vrl {

constexpr int kMaxHoles = 200;        // finger holes, NTROU
constexpr int kMaxDegrees = 60;       // degrees of the scale, NTESS
constexpr int kSweepCapacity = 4020;  // entries of the swept abscissae AB
constexpr int kSweepSamples = 100;    // points of a note's sweep, NPTS (NoteResult::sweep)
constexpr int kMaxZeros = 20;         // zero crossings kept per note (NoteResult::zeros)

// The fingering table DOIGTE: one row per degree (row NDEG-1 holds degree
// NDEG), one integer code per hole in a row (0 open, 1 closed; any other
// code enters the hole corrections as that number, unchecked).
using FingeringRow = std::array<int, kMaxHoles>;
using FingeringTable = std::array<FingeringRow, kMaxDegrees>;

// What the mode selection warned of for a note.
enum class ModeWarning {
  kNone,
  kBelowFirstMode,  // the target lies below the first zero
  kAboveLastMode,   // no zero lies above the target
  kNoMode,          // no zero at all: the sounding frequency and the cents are NaN
};

}  // namespace vrl

#endif  // VRL_MODEL_H_
