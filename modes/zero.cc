// Zero-crossing finder.
#include "modes/zero.h"

#include <array>
#include <cstddef>

#include "textio/fields.h"
#include "vrl/model.h"

namespace vrl {

void zero(int N, std::span<const float> AB, std::span<const float> ORD, int& ISIGNE, int& NZ, std::span<float> ZPOS,
          std::ostream* con) {
  std::array<int, kMaxZeros> IPAS{};   // 1-based index before each change
  std::array<float, kMaxZeros> ZOB{};  // product of its two samples
  std::array<int, kMaxZeros> IRET{};   // the changes that pass
  for (std::size_t k = 0; k < static_cast<std::size_t>(kMaxZeros); ++k) {
    ZPOS[k] = 0.0f;
  }

  // The running sign is followed in a local, written back once.
  int running = ISIGNE;
  if (N >= 1) running = sample_sign(ORD[0], running);

  int NCHG = 0;
  const float* samples = ORD.data();
  for (int I = 2; I <= N; ++I) {
    // The samples that keep a running sign (those of that sign, the zeros
    // and the NaNs) record nothing and leave it as it is: passed over.
    if (running > 0) {
      while (I <= N && !(samples[I - 1] < 0.0f)) ++I;
    } else if (running < 0) {
      while (I <= N && !(samples[I - 1] > 0.0f)) ++I;
    }
    if (I > N) break;
    const float before = samples[I - 2];
    const float here = samples[I - 1];
    const int sign = sample_sign(here, running);
    // Changes past the first kMaxZeros are not recorded; the running sign
    // still follows every sample.
    if (running * sign <= 0 && NCHG < kMaxZeros) {
      IPAS[static_cast<std::size_t>(NCHG)] = I - 1;
      ZOB[static_cast<std::size_t>(NCHG)] = static_cast<float>(static_cast<double>(here) * static_cast<double>(before));
      ++NCHG;
    }
    running = sign;
  }
  ISIGNE = running;

  // Pole test.
  int passed = 0;
  if (NCHG == 1) {
    IRET[0] = IPAS[0];
    passed = 1;
  } else {
    const int NMOY = 2 * (NCHG / 2);
    double ZBAR = 0.0;
    if (NMOY > 0) {
      const double weight = 1.0 / static_cast<double>(NMOY);
      for (int j = 0; j < NMOY; ++j) {
        ZBAR += static_cast<double>(ZOB[static_cast<std::size_t>(j)]) * weight;
      }
    }
    const double threshold = ZBAR * static_cast<double>(0.01f);
    for (int j = 0; j < NCHG; ++j) {
      const std::size_t jj = static_cast<std::size_t>(j);
      if (static_cast<double>(ZOB[jj]) >= threshold) {
        IRET[static_cast<std::size_t>(passed++)] = IPAS[jj];
      }
    }
  }
  NZ = passed;

  for (int k = 0; k < NZ; ++k) {
    const int i = IRET[static_cast<std::size_t>(k)];
    const std::size_t lo = static_cast<std::size_t>(i - 1);
    const double x0 = static_cast<double>(AB[lo]);
    const double x1 = static_cast<double>(AB[lo + 1]);
    const double y0 = static_cast<double>(ORD[lo]);
    const double y1 = static_cast<double>(ORD[lo + 1]);
    ZPOS[static_cast<std::size_t>(k)] = static_cast<float>((x0 * y1 - x1 * y0) / (y1 - y0));
    if (con == nullptr) continue;
    Record()
        .text(" I=")
        .integer(6, i)
        .text("AB(I)")
        .fix(10, 5, AB[lo])
        .text("AB(I+1)")
        .fix(10, 5, AB[lo + 1])
        .text("ORS")
        .fix(10, 5, ORD[lo])
        .fix(10, 5, ORD[lo + 1])
        .write(*con);
  }
}

}  // namespace vrl
