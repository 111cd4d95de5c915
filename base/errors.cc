// Messages of the library's errors.
#include "base/errors.h"

#include <cstdio>
#include <cstring>

namespace vrl {

std::string_view fault_name(Fault kind) {
  switch (kind) {
    case Fault::kEndOfFile:
      return "end of file";
    case Fault::kBadInteger:
      return "bad integer";
    case Fault::kBadReal:
      return "bad real";
    case Fault::kOutOfRange:
      return "value out of range";
    case Fault::kBadRepeat:
      return "bad repeat count";
    case Fault::kTextForNumber:
      return "text where a number is expected";
    case Fault::kCapacity:
      return "too large";
    case Fault::kBadDegree:
      return "degree out of range";
    case Fault::kFile:
      return "file error";
    case Fault::kBadLine:
      return "bad line";
    case Fault::kInvalid:
      return "invalid description";
    case Fault::kTune:
      return "cannot tune";
    case Fault::kUsage:
      return "bad request";
  }
  return "error";
}

namespace {

std::string compose(const std::string& stream, int line, const std::string& detail) {
  std::string message = stream;
  if (line > 0) message += ", line " + std::to_string(line);
  message += ": ";
  message += detail;
  return message;
}

}  // namespace

Error::Error(Fault kind, std::string stream, int line, std::string detail)
    : std::runtime_error(compose(stream, line, detail)), kind_(kind), stream_(std::move(stream)), line_(line) {}

Error::Error(Fault kind, std::string detail) : std::runtime_error(std::move(detail)), kind_(kind), line_(0) {}

std::string quote_token(std::string_view token) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  std::size_t n = token.size() < kShown ? token.size() : kShown;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(token[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (token.size() > kShown) out += "...";
  out += '"';
  return out;
}

std::string system_reason(int error) { return error != 0 ? std::strerror(error) : "unknown reason"; }

}  // namespace vrl
