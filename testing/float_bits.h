// Helpers of the tests: the bits of a float as shown in failure messages,
// and a float from its bits.
#ifndef VRL_TESTING_FLOAT_BITS_H_
#define VRL_TESTING_FLOAT_BITS_H_

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vrl {

inline std::string hex_bits(float x) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(std::bit_cast<std::uint32_t>(x)));
  return buf;
}

inline float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

}  // namespace vrl

#endif  // VRL_TESTING_FLOAT_BITS_H_
