// libFuzzer target: the spreadsheet CSV reader and the files read through
// it (a targets file, a drills list), with every number of every field.
//
// Input: the file's bytes.
//
// Besides the sanitizers, it checks that every row has a field and a line
// within the text's, that a number read is finite, that the separators and
// the line ends of a plain comma file made from the rows (each field
// quoted) read back as the same rows, and that nothing but vrl::Error is
// thrown.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/csv.h"
#include "programs/value_lists.h"
#include "vrl/error.h"
#include "vrl/targets.h"

namespace {

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "csv_fuzz: %s\n", what);
  std::abort();
}

std::string quoted(const std::string& field) {
  std::string out = "\"";
  for (char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const vrl::CsvTable t = vrl::read_csv(text, "f.csv");
    std::string plain;
    int lines = 1;
    for (char c : text) lines += c == '\n';
    for (const vrl::CsvRow& row : t.rows) {
      if (row.fields.empty() || row.line < 1 || row.line > lines) finding("a row without a field or out of the text");
      for (const std::string& f : row.fields) {
        for (const char* unit : {"", "hz", "c", "mm"}) {
          const std::optional<double> v = vrl::csv_number(f, unit);
          if (v && !std::isfinite(*v)) finding("a number that is not finite");
        }
      }
      // Fields with a line end or a leading '#' cannot be written back plainly.
      bool plainly = true;
      for (std::size_t i = 0; i < row.fields.size(); ++i) {
        const std::string& f = row.fields[i];
        plainly = plainly && f.find_first_of("\r\n") == std::string::npos && f.find("\xEF\xBB\xBF") != 0;
        plain += (i ? "," : "") + quoted(f);
      }
      if (!plainly) return 0;
      plain += "\n";
    }
    const vrl::CsvTable again = vrl::read_csv(plain, "f.csv");
    if (again.rows.size() != t.rows.size()) finding("the quoted rows read back as another number of rows");
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      if (again.rows[r].fields != t.rows[r].fields) finding("the quoted rows read back as other fields");
    }
  } catch (const vrl::Error&) {
  }
  try {
    vrl::load_targets(text, "t.csv");
  } catch (const vrl::Error&) {
  }
  try {
    vrl::drill_file(text, "d.csv", vrl::LengthUnit::kMm);
  } catch (const vrl::Error&) {
  }
  return 0;
}
