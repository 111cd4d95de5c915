// Forced into every source of the designer's module (em++ -include): what
// the C++ library of Debian's emscripten lacks of the C++20 the sources use.
// The host build never sees it.
#ifndef VRL_DESIGNER_COMPAT_H_
#define VRL_DESIGNER_COMPAT_H_

#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#endif  // VRL_DESIGNER_COMPAT_H_
