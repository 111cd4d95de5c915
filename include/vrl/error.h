// The one kind of error the vrl library throws. Reading a description,
// evaluating it, tuning it and rewriting it all report a fault as a
// vrl::Error (or a class derived from it) that carries its kind, the stream
// it concerns and, when known, the line:
//
//   try {
//     vrl::Description d = vrl::load_description(text, "my.dat");
//     std::vector<vrl::NoteResult> notes = vrl::evaluate(d);
//   } catch (const vrl::Error& e) {
//     std::cerr << "tool: " << e.what() << '\n';  // e.kind(), e.stream(), e.line()
//   }
//
// what() is the whole message without a program name, for instance
// "my.dat, line 9: bad real "1.5x" (expected a number)"; programs print it
// after their own name on one line. Nothing else is thrown, except
// std::bad_alloc when memory runs out and whatever a caller's own trace
// sink throws.
#ifndef VRL_ERROR_H_
#define VRL_ERROR_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace vrl {

enum class Fault {
  // Reading a description (load_description): the stream is the name it
  // was given, the line the one the fault is on.
  kEndOfFile,      // the text ends before the last record
  kBadInteger,     // a token that is not an integer where one is expected
  kBadReal,        // a token that is not a number where a real is expected
  kOutOfRange,     // a number beyond the range of its int or float
  kBadRepeat,      // a repeat count r*v that is not a positive integer
  kTextForNumber,  // a quoted text or a parenthesis where a number is expected
  kCapacity,       // a count beyond what the library holds (kMaxHoles, kMaxDegrees)
  kFile,           // a stream or file that cannot be opened, read or written
  kBadLine,        // a line the reader does not take: too long, or a carriage return inside it
  // Evaluating and tuning: no line.
  kBadDegree,  // a degree outside the scale (stream "degree")
  kInvalid,  // a Description set by hand that the model cannot take (stream "description"), or a rewrite that does not
             // fit the file
  kTune,     // a fit that cannot be made: nothing to vary, a value the tuner cannot move (vrl::TuneError)
  kUsage,    // a request that cannot be taken as it stands: an unknown record name, a bad list (OptionError on the
             // programs' command lines)
};

// What a fault is called in messages ("bad real", "end of file", ...).
std::string_view fault_name(Fault kind);

class Error : public std::runtime_error {
 public:
  // The message is "stream, line N: detail"; line <= 0 leaves the line out.
  Error(Fault kind, std::string stream, int line, std::string detail);
  // A fault tied to no stream: the message is detail alone, stream() is
  // empty and line() 0.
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
