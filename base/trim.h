// Blank trimming of the texts a description holds (its title, the note
// names of its scale), which the reader keeps padded as read.
#ifndef VRL_TEXTIO_TRIM_H_
#define VRL_TEXTIO_TRIM_H_

#include <string>
#include <string_view>

namespace vrl {

// text without the blanks (spaces) at both of its ends; a tab or any other
// character stays. All blanks: empty.
std::string trim_blanks(std::string_view text);

}  // namespace vrl

#endif  // VRL_TEXTIO_TRIM_H_
