// SplitMix64 against the published reference stream, and its three entry
// points against each other: the tolerance study's figures for a seed, the
// tuner's restarts and the fuzz targets' replays depend on these bits.
#include "base/splitmix.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vrl {
namespace {

TEST(SplitMix, ReferenceStream) {
  // The first draws from state 0 of the reference implementation.
  SplitMix64 mix{0};
  EXPECT_EQ(mix.next(), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(mix.next(), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(mix.next(), 0x06C45D188009454Full);
  EXPECT_EQ(mix.state, 3 * kSplitMixGamma);
}

TEST(SplitMix, EntryPointsAgree) {
  for (const std::uint64_t seed : {0ull, 1ull, 0xFFFFFFFFFFFFFFFFull, 0x0123456789ABCDEFull}) {
    SCOPED_TRACE(seed);
    SplitMix64 mix{seed};
    EXPECT_EQ(mix.next(), splitmix64(seed));
    EXPECT_EQ(mix.next(), splitmix64_mix(seed + 2 * kSplitMixGamma));
  }
  // The finalizer is evaluated at compile time as at run time.
  static_assert(splitmix64(0) == 0xE220A8397B1DCDAFull);
  EXPECT_EQ(splitmix64_mix(0), 0u);  // zero is its fixed point
}

}  // namespace
}  // namespace vrl
