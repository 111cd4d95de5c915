// The text layer's share of the errors: tokens quoted for a message. The
// error type itself is the library's one vrl::Error (vrl/error.h).
#ifndef VRL_TEXTIO_ERRORS_H_
#define VRL_TEXTIO_ERRORS_H_

#include <string>
#include <string_view>

#include "vrl/error.h"

namespace vrl {

// A token as it may be shown in a message: quoted, bytes outside printable
// ASCII written as \xNN, and cut short (with "...") past 40 characters.
std::string quote_token(std::string_view token);

// The system's reason for the errno value error, as a message gives it in
// parentheses ("No such file or directory"); "unknown reason" for 0.
std::string system_reason(int error);

}  // namespace vrl

#endif  // VRL_TEXTIO_ERRORS_H_
