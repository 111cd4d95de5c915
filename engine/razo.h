// Clearing of the run's lists.
#ifndef VRL_ENGINE_RAZO_H_
#define VRL_ENGINE_RAZO_H_

#include <span>

namespace vrl {

// Sets the first n entries of a list of reals (razo) or of integers (razoi)
// to zero; n zero or negative does nothing.
// REQUIRES: n <= list.size().
inline void razo(int n, std::span<float> list) {
  for (int i = 0; i < n; ++i) list[static_cast<std::size_t>(i)] = 0.0f;
}
inline void razoi(int n, std::span<int> list) {
  for (int i = 0; i < n; ++i) list[static_cast<std::size_t>(i)] = 0;
}

}  // namespace vrl

#endif  // VRL_ENGINE_RAZO_H_
