// printf into a string of the length the text needs, for the renderers'
// fixed-width console tables.
#ifndef VRL_RENDER_FORMAT_H_
#define VRL_RENDER_FORMAT_H_

#include <cmath>
#include <cstdio>
#include <string>

namespace vrl {

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  const int length = std::snprintf(nullptr, 0, pattern, args...);
  if (length <= 0) return "";
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), pattern, args...);
  text.pop_back();
  return text;
}

// A figure of a table column, right-aligned to width: v by pattern (which
// takes the width, then the value: "%*.2f"), or "-" when v is not finite.
inline std::string figure(double v, int width, const char* pattern) {
  if (!std::isfinite(v)) return format("%*s", width, "-");
  return format(pattern, width, v);
}

}  // namespace vrl

#endif  // VRL_RENDER_FORMAT_H_
