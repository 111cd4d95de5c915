// The trace's line buffer.
#include "engine/line_sink.h"

#include <cstring>

namespace vrl {

void LineSinkBuffer::finish() {
  if (!line_.empty()) end_line();
}

LineSinkBuffer::int_type LineSinkBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  if (ch == '\n') {
    end_line();
  } else {
    line_ += ch;
  }
  return c;
}

std::streamsize LineSinkBuffer::xsputn(const char* s, std::streamsize n) {
  const char* p = s;
  const char* const end = s + n;
  while (p != end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lf == nullptr) {
      line_.append(p, end);
      break;
    }
    const char* const at = static_cast<const char*>(lf);
    line_.append(p, at);
    p = at + 1;
    end_line();
  }
  return n;
}

void LineSinkBuffer::end_line() {
  // Cleared first, so that a sink that throws leaves no part of its line
  // behind for the next one.
  std::string line;
  line.swap(line_);
  sink_(line);
  line.clear();
  line_.swap(line);  // the capacity is kept for the next line
}

}  // namespace vrl
