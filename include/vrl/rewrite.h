// The tuned or edited description as text: the bytes of the original with
// the lines of each changed value record replaced by one line holding that
// record's values, each in the shortest decimal form that reads back to its
// float (a fingering row: its codes).
// Every other line, its line end (LF or CRLF) and a missing final line end
// stay as they were.
//
//   vrl::Description original = vrl::load_description(text, "my.dat");
//   vrl::Description tuned = original;
//   tuned.DTROU[2] = 0.0049f;
//   std::string new_text = vrl::rewrite_description(text, original, tuned);
//   // load_description(new_text) gives tuned's diameters to the bit
#ifndef VRL_REWRITE_H_
#define VRL_REWRITE_H_

#include <string>
#include <string_view>

#include "vrl/description.h"

namespace vrl {

// The shortest decimal text that the description reader turns back into
// exactly v ("0.007", "3.5e-05", "0", "-0", "inf", "nan").
std::string shortest_decimal(float v);

// The values of one of the records of reals the tuner, the calibration or
// the designer changes (kAir with its four reserved values, kVolume,
// kDiameters, kLengths, kReferences, kPitch, kEmbouchure, kExcitation with
// IANCHE in front) as one line without its line end, separated by a blank:
// "0.007 0.003 0 3.5e-05"; the per-hole lists for holes 1 to NTROU. Any
// other record: an empty string. A NTROU above kMaxHoles throws an Error of
// kind kInvalid.
std::string record_line(const Description& d, ValueRecord record);

// text, the description original was read from, with every record of
// reals record_line writes whose values differ (bit for bit) in tuned
// written again as one line (record_line) in place of the
// lines it spans. A changed fingering row is written again on its own line
// as its codes, keeping what followed plain codes there (a note name); when
// the rows did not take one line each, the whole fingering record is
// written one row a line. Differences in any other record are not written.
// Throws an Error of kind kInvalid when tuned's NTROU is not original's or
// lies beyond kMaxHoles, when a record to write has no span, or when text
// ends before a span.
std::string rewrite_description(std::string_view text, const Description& original, const Description& tuned);

}  // namespace vrl

#endif  // VRL_REWRITE_H_
