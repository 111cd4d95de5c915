// Ill-formed UTF-8 replaced, part by part.
#include "render/utf8.h"

#include <cstddef>

namespace vrl {

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    std::size_t n = 0;                   // the length of the sequence b0 begins
    unsigned char lo = 0x80, hi = 0xBF;  // the range of its second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      n = 3;
      if (b0 == 0xE0) lo = 0xA0;  // no overlong form
      if (b0 == 0xED) hi = 0x9F;  // no surrogate
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      n = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    }
    // The bytes after b0 that still fit the sequence.
    std::size_t fit = 1;
    while (n > 0 && fit < n && i + fit < text.size()) {
      const unsigned char b = byte(i + fit);
      if (fit == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
      ++fit;
    }
    if (n > 0 && fit == n) {
      out.append(text.substr(i, n));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += fit;
  }
  return out;
}

}  // namespace vrl
