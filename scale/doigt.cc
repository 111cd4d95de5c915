// Fingering selection.
#include "scale/doigt.h"

namespace vrl {

void doigt(int NDEG, const FingeringTable& DOIGTE, int NTROU, std::span<float> CP) {
  const FingeringRow& row = DOIGTE[static_cast<std::size_t>(NDEG - 1)];
  for (int j = 0; j < NTROU; ++j) {
    CP[static_cast<std::size_t>(j)] = static_cast<float>(row[static_cast<std::size_t>(j)]);
  }
}

}  // namespace vrl
