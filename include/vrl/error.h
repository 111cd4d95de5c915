// The one kind of error the vrl library throws. Reading a description,
// evaluating it and tuning it all report a fault as a vrl::Error that
// carries its kind, the stream it concerns and, when known, the line;
// what() is the whole message without a program name, for instance
//
//   vrl.dat, line 9: bad real "1.5x" (expected a number)
//
// Programs print it after their own name ("vrl: ...") on one line.
#ifndef VRL_ERROR_H_
#define VRL_ERROR_H_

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
  kCapacity,   // a count of the description beyond what the library holds
  kBadDegree,  // a degree outside the scale
  kFile,       // a file that cannot be opened, read or written
  kBadLine,    // a line the reader does not take: too long, or a carriage return inside it
  kInvalid,    // a Description set by hand that the model cannot take (a count out of range)
  kTune,       // a fit that cannot be made: nothing to vary, a value the tuner cannot move
  kUsage,      // a request that cannot be taken as it stands (an unknown record name, a bad list)
};

// What a fault is called ("bad real", "end of file", ...).
std::string_view fault_name(Fault kind);

class Error : public std::runtime_error {
 public:
  // The message is "stream, line N: detail"; line <= 0 leaves the line out.
  Error(Fault kind, std::string stream, int line, std::string detail);
  // A fault tied to no stream: the message is detail alone.
  Error(Fault kind, std::string detail);

  Fault kind() const { return kind_; }
  const std::string& stream() const { return stream_; }
  int line() const { return line_; }  // 0 when no line is concerned

 private:
  Fault kind_;
  std::string stream_;
  int line_;
};

}  // namespace vrl

#endif  // VRL_ERROR_H_
