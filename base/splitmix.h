// SplitMix64: the one mixer of 64-bit integers the project draws its
// reproducible numbers from (the tolerance study's draws, the tuner's
// restarts, the fuzz targets' values) and the one that spreads the bits of
// a clock for the programs' hidden file names. The same integers give the
// same bits on every machine and compiler: only integer arithmetic modulo
// 2^64.
#ifndef VRL_BASE_SPLITMIX_H_
#define VRL_BASE_SPLITMIX_H_

#include <cstdint>

namespace vrl {

// The step SplitMix64 adds to its state at each draw (2^64 over the golden
// ratio, made odd).
inline constexpr std::uint64_t kSplitMixGamma = 0x9E3779B97F4A7C15ull;

// The finalizer alone: z's bits mixed so that every input bit reaches every
// output bit. A bijection of the 64-bit integers.
constexpr std::uint64_t splitmix64_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The draw that follows a state x: the finalizer of x + kSplitMixGamma.
// Used as a hash of x, too.
constexpr std::uint64_t splitmix64(std::uint64_t x) { return splitmix64_mix(x + kSplitMixGamma); }

// A stream of draws from a seed: next() advances the state by
// kSplitMixGamma and returns its mix, so the first draw is splitmix64(seed).
struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t next() {
    state += kSplitMixGamma;
    return splitmix64_mix(state);
  }
};

}  // namespace vrl

#endif  // VRL_BASE_SPLITMIX_H_
