// The model's vocabulary, shared by every layer of the library: the
// capacities of its stores, the fingering table, and what the mode
// selection can warn of.
//
// The per-hole lists, the fingering table's columns and the resonator's
// hole-area table share kMaxHoles; the scale lists and the fingering
// table's rows share kMaxDegrees. A description that asks for more is
// refused when it is read, and a Description set by hand beyond them is
// refused by evaluate and tune.
#ifndef VRL_MODEL_H_
#define VRL_MODEL_H_

#include <array>

namespace vrl {

constexpr int kMaxHoles = 200;
constexpr int kMaxDegrees = 60;
constexpr int kSweepCapacity = 4020;  // entries of the swept abscissae AB
constexpr int kSweepSamples = 100;    // entries of the sampled reactances ORD; NPTS
constexpr int kMaxZeros = 20;         // entries of the zero positions ZPOS

// The fingering table DOIGTE: one row per degree (row NDEG-1 holds degree
// NDEG), one integer code per hole in a row (0 open, 1 closed).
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
