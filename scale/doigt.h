// Fingering selection: the hole states of one scale degree.
#ifndef VRL_SCALE_DOIGT_H_
#define VRL_SCALE_DOIGT_H_

#include <array>
#include <span>

#include "vrl/model.h"

namespace vrl {

// Copies the codes of degree NDEG for holes 1..NTROU into the hole states
// CP[0..NTROU-1], each converted to float. Codes are not validated: 2 or -1
// become 2.0 or -1.0. Entries beyond NTROU are not touched; a NTROU of zero
// or less writes nothing.
//
// REQUIRES: 1 <= NDEG <= kMaxDegrees; NTROU <= kMaxHoles and CP.size().
void doigt(int NDEG, const FingeringTable& DOIGTE, int NTROU, std::span<float> CP);

}  // namespace vrl

#endif  // VRL_SCALE_DOIGT_H_
