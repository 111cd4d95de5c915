// Blank trimming of the texts a description holds (its title, the note
// names of its scale), which the reader keeps padded as read, and the
// lowering of names a file may give in any case (a CSV's header).
#ifndef VRL_TEXTIO_TRIM_H_
#define VRL_TEXTIO_TRIM_H_

#include <string>
#include <string_view>

namespace vrl {

// text without the blanks (spaces) at both of its ends; a tab or any other
// character stays. All blanks: empty.
std::string trim_blanks(std::string_view text);

// text with its ASCII letters lowered; every other byte stays.
std::string ascii_lower(std::string_view text);

}  // namespace vrl

#endif  // VRL_TEXTIO_TRIM_H_
