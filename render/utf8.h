// The one rule for bytes that are not UTF-8 in the outputs made for other
// programs and for the eye (the JSON, the CSV, the HTML page, vrl-tune's
// table): a description's title or a file name may hold any bytes, and
// each ill-formed part of them is shown as U+FFFD, the replacement
// character. "Part" is the maximal subpart of the Unicode standard: a lead
// byte with the continuation bytes that could still have completed it, or
// one stray byte alone. The report and the console trace echo the
// description's bytes as they stand.
#ifndef VRL_RENDER_UTF8_H_
#define VRL_RENDER_UTF8_H_

#include <string>
#include <string_view>

namespace vrl {

// text with every well-formed UTF-8 sequence kept and every maximal
// ill-formed subpart replaced by U+FFFD (EF BF BD).
std::string valid_utf8(std::string_view text);

}  // namespace vrl

#endif  // VRL_RENDER_UTF8_H_
