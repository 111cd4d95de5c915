// Faults that end a run. The text layer and the driver throw them; the
// program's main turns one into a single line on standard error and a
// non-zero exit status, so that tests can observe a fault without the
// process exiting.
#ifndef VRL_TEXTIO_ERRORS_H_
#define VRL_TEXTIO_ERRORS_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace vrl {

enum class Fault {
  kEndOfFile,
  kBadInteger,
  kBadReal,
  kOutOfRange,
  kBadRepeat,
  kTextForNumber,
  kCapacity,   // a count of the description beyond what the program holds
  kBadDegree,  // a degree typed at the console outside the scale
  kFile,       // a file that cannot be opened, read or written
  kBadLine,    // a line the reader does not take: too long, or a carriage return inside it
};

// What a fault is called in its message ("bad real", "end of file", ...).
std::string_view fault_name(Fault kind);

// A fault tied to a place: a stream and, when it is known, a line number.
// what() is the whole message without the program name, for instance
//   vrl.dat, line 9: bad real "1.5x" (expected a number)
class RunError : public std::runtime_error {
 public:
  // line <= 0 leaves the line out of the message.
  RunError(Fault kind, std::string stream, int line, std::string detail);

  Fault kind() const { return kind_; }
  const std::string& stream() const { return stream_; }
  int line() const { return line_; }

 private:
  Fault kind_;
  std::string stream_;
  int line_;
};

// A token as it may be shown in a message: quoted, bytes outside printable
// ASCII written as \xNN, and cut short (with "...") past 40 characters.
std::string quote_token(std::string_view token);

}  // namespace vrl

#endif  // VRL_TEXTIO_ERRORS_H_
