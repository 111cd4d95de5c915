// Capacities of the run's stores, shared by every layer (the text layer is
// the one they all build on). The per-hole lists, the fingering table's
// columns and the resonator's hole-area table share kMaxHoles; the scale
// lists and the fingering table's rows share kMaxDegrees. A description that
// asks for more is refused when it is read.
#ifndef VRL_TEXTIO_CAPACITIES_H_
#define VRL_TEXTIO_CAPACITIES_H_

namespace vrl {

constexpr int kMaxHoles = 200;
constexpr int kMaxDegrees = 60;
constexpr int kSweepCapacity = 4020;  // entries of AB
constexpr int kSweepSamples = 100;    // entries of ORD; NPTS
constexpr int kMaxZeros = 20;         // entries of ZPOS

}  // namespace vrl

#endif  // VRL_TEXTIO_CAPACITIES_H_
