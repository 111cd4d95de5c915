// The echo of a free-form value record: one line, a blank first, the values
// in order separated by one blank. An integer is written plainly; a real with
// 9 significant digits, in fixed point when its magnitude is in
// [0.1, 1000000000), otherwise as d.dddddddd E+nn.
#ifndef VRL_TEXTIO_ECHO_H_
#define VRL_TEXTIO_ECHO_H_

#include <ostream>
#include <span>
#include <string>
#include <variant>

namespace vrl {

using EchoValue = std::variant<int, float>;

// The echo form of one real ("0.100000001", "5.00000007E-02", "-Inf").
std::string echo_real(float value);

// The whole line without its line end.
std::string echo_text(std::span<const EchoValue> values);

// Writes the line and its line end.
void echo_write(std::ostream& out, std::span<const EchoValue> values);

}  // namespace vrl

#endif  // VRL_TEXTIO_ECHO_H_
