// Spreadsheet CSV: the one reader of the small tables the programs take
// (targets, measured notes, drill sizes), as a spreadsheet saves them.
//
//   vrl::CsvTable t = vrl::read_csv(text, "measured.csv");
//   for (const vrl::CsvRow& row : t.rows) {
//     std::optional<double> hz = vrl::csv_number(row.fields[1], "hz");  // "746.4", "746.4Hz", "746,4 Hz"
//   }
//
// What is taken, so that a file saved by any spreadsheet reads as the plain
// one:
// - a UTF-8 byte-order mark at the start (skipped); lines ending in LF or
//   CRLF; blank lines, rows of empty fields only (",,") and lines whose
//   first non-blank character is '#' skipped;
// - the separator of the first row read (outside its quotes): ';' when it
//   holds one, else a tab when tabs part it into two or more fields none
//   of which begins or ends with a comma, else ','. A tab beside a comma is padding, as a space is;
// - fields trimmed of spaces (and of tabs, when the separator is not the
//   tab); a field in double quotes keeps the separators inside it, "" in it
//   stands for one quote;
// - in a number, one comma as the decimal mark instead of a point (where
//   the comma cannot be the separator: a file separated by semicolons or
//   tabs, or a quoted field), and a unit after it, in any case, with or
//   without a space ("746.4Hz", "746,4 hz").
// Not taken: UTF-16 text (refused with a hint to save as UTF-8), a quoted
// field running over a line end, thousands separators.
#ifndef VRL_TEXTIO_CSV_H_
#define VRL_TEXTIO_CSV_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrl {

struct CsvRow {
  int line = 0;                     // 1-based, in the file
  std::vector<std::string> fields;  // trimmed, quotes removed; at least one
};

struct CsvTable {
  std::string name;          // the file's name in messages
  char separator = ',';      // ',', ';' or '\t'
  std::vector<CsvRow> rows;  // every line neither blank nor a comment, in order
};

// Reads text as above. Throws Error (kind kUsage, naming name and the
// line) on UTF-16 text and on a quote left open at a line's end.
CsvTable read_csv(std::string_view text, std::string name);

// The number field states, in unit when unit is given: an optional sign,
// digits with one '.' or one ',' as the decimal mark, an optional exponent,
// then unit (compared without case, a space before it allowed) or nothing.
// Nothing when field is anything else, or its value is not finite. The
// value is the double nearest the decimal (strtod's).
std::optional<double> csv_number(std::string_view field, std::string_view unit = {});

// Whether field ends in unit (compared without case); if so, field loses
// it and the blanks before it.
bool strip_unit(std::string_view& field, std::string_view unit);

// The separator as a message names it: "commas", "semicolons", "tabs".
const char* separator_name(char separator);

}  // namespace vrl

#endif  // VRL_TEXTIO_CSV_H_
