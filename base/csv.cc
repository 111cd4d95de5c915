// The spreadsheet CSV reader.
#include "base/csv.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "base/errors.h"

namespace vrl {

namespace {

bool blank(char c, char separator) { return c == ' ' || (c == '\t' && separator != '\t'); }

std::string_view trim(std::string_view s, char separator) {
  while (!s.empty() && blank(s.front(), separator)) s.remove_prefix(1);
  while (!s.empty() && blank(s.back(), separator)) s.remove_suffix(1);
  return s;
}

// The fields of one line; false when a quote is left open.
bool split(std::string_view line, char separator, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t at = 0;
  while (true) {
    // Blanks before an opening quote belong to no field.
    std::size_t start = at;
    while (start < line.size() && blank(line[start], separator)) ++start;
    std::string field;
    std::size_t next = 0;
    if (start < line.size() && line[start] == '"') {
      std::size_t i = start + 1;
      bool closed = false;
      for (; i < line.size(); ++i) {
        if (line[i] != '"') {
          field += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          closed = true;
          ++i;
          break;
        }
      }
      if (!closed) return false;
      // Whatever follows the closing quote up to the separator stays with
      // the field ("746,4" Hz).
      const std::size_t sep = line.find(separator, i);
      field += std::string(
          trim(line.substr(i, sep == std::string_view::npos ? std::string_view::npos : sep - i), separator));
      next = sep;
    } else {
      const std::size_t sep = line.find(separator, at);
      field = std::string(
          trim(line.substr(at, sep == std::string_view::npos ? std::string_view::npos : sep - at), separator));
      next = sep;
    }
    fields.push_back(std::move(field));
    if (next == std::string_view::npos) return true;
    at = next + 1;
  }
}

// The separator of a file from its first row, the text inside quotes
// left out.
char separator_of(std::string_view quoted_row) {
  std::string bare;
  bool inside = false;
  for (char c : quoted_row) {
    if (c == '"') {
      inside = !inside;
      bare += ' ';
    } else {
      bare += inside ? 'x' : c;
    }
  }
  const std::string_view row = bare;
  if (row.find(';') != std::string_view::npos) return ';';
  if (row.find('\t') == std::string_view::npos) return ',';
  int parts = 0;
  std::size_t at = 0;
  while (true) {
    const std::size_t tab = row.find('\t', at);
    std::string_view part = row.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) {
      if (part.front() == ',' || part.back() == ',') return ',';
      ++parts;
    }
    if (tab == std::string_view::npos) break;
    at = tab + 1;
  }
  return parts >= 2 ? '\t' : ',';
}

}  // namespace

CsvTable read_csv(std::string_view text, std::string name) {
  CsvTable table;
  table.name = std::move(name);
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
    throw Error(Fault::kUsage, table.name, 0,
                "is UTF-16 text (\"Unicode text\"): save it as CSV, UTF-8 or plain text, instead");
  }
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool first = true;
  int line = 0;
  std::size_t pos = 0;
  std::vector<std::string> fields;
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view row = text.substr(pos, end - pos);
    pos = end + 1;
    ++line;
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    const std::string_view bare = trim(row, ',');
    if (bare.empty() || bare.front() == '#') continue;
    if (first) {
      table.separator = separator_of(bare);
      first = false;
    }
    // A tab file keeps its empty fields at the ends of a row.
    if (!split(trim(row, table.separator), table.separator, fields)) {
      throw Error(Fault::kUsage, table.name, line, "a quote (\") is opened and not closed on this line");
    }
    // A spreadsheet's empty row (",,"): blank.
    bool empty = true;
    for (const std::string& f : fields) empty = empty && f.empty();
    if (!empty) table.rows.push_back({line, fields});
  }
  return table;
}

bool strip_unit(std::string_view& field, std::string_view unit) {
  if (unit.empty() || field.size() < unit.size()) return false;
  const std::string_view tail = field.substr(field.size() - unit.size());
  for (std::size_t i = 0; i < unit.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(unit[i]))) {
      return false;
    }
  }
  field.remove_suffix(unit.size());
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  return true;
}

std::optional<double> csv_number(std::string_view field, std::string_view unit) {
  if (!unit.empty()) strip_unit(field, unit);
  // sign, digits, one decimal mark, digits, exponent: nothing else.
  std::string copy;
  std::size_t i = 0;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) copy += field[i++];
  int digits = 0;
  bool mark = false;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c >= '0' && c <= '9') {
      copy += c;
      ++digits;
    } else if ((c == '.' || c == ',') && !mark) {
      copy += '.';
      mark = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
    copy += field[i++];
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) copy += field[i++];
    int exponent_digits = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i, ++exponent_digits) copy += field[i];
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != field.size()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

const char* separator_name(char separator) {
  switch (separator) {
    case ';':
      return "semicolons";
    case '\t':
      return "tabs";
    default:
      return "commas";
  }
}

}  // namespace vrl
