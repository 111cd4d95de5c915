// JSON and CSV results.
#include "driver/results.h"

#include <charconv>
#include <cmath>

namespace vrl {

// Turns evaluated notes into a JSON document or a CSV table, one entry or row per note in the
// order given. Both take warning texts from warning_name and keep non-finite reals out of the
// output: JSON gets null and CSV an empty field. A note without a mode, whose OTUBE is NaN,
// therefore still appears with its other values.
Json json_real(float value) {
  if (!std::isfinite(value)) return Json(nullptr);
  return Json(value);
}

// Strips spaces only; tabs and other white space stay. "  AB " has its text at 2 to 3, so the
// length is 3 + 1 - 2 = 2.
std::string trim_blanks(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
}

namespace {

Json real_list(const std::vector<float>& values) {
  // Starting from an explicit array makes an empty list come out as [] rather than null.
  // Non-finite entries keep their place as null, so indexes still match the holes or zeros.
  Json list = Json::array();
  for (float v : values) list.push_back(json_real(v));
  return list;
}

Json note_json(const NoteResult& n, bool with_sweep) {
  Json note = Json::object();
  note["degree"] = n.degree;
  note["name"] = n.name;
  note["oref"] = json_real(n.OREF);
  note["otube"] = json_real(n.OTUBE);
  note["target_hz"] = json_real(n.target_hz());
  note["sounding_hz"] = json_real(n.sounding_hz());
  note["cents"] = json_real(n.CENTS);
  note["sjus"] = json_real(n.SJUS);
  note["dlemb"] = json_real(n.DLEMB);
  note["lemb"] = json_real(n.LEMB);
  note["zeros"] = real_list(n.zeros);
  const char* warning = warning_name(n.warning);
  // A null pointer cannot be given to Json as text, so the absence of a warning is mapped to JSON
  // null.
  note["warning"] = warning != nullptr ? Json(warning) : Json(nullptr);
  Json open = Json::array();
  for (bool o : n.open) open.push_back(o);
  note["open"] = std::move(open);
  note["lcorrige"] = real_list(n.LCORRIGE);
  // Without with_sweep the key is absent. With it, a note whose sweep was not kept gets an empty
  // array.
  if (with_sweep) {
    Json sweep = Json::array();
    for (const SweepPoint& p : n.sweep) {
      Json point = Json::object();
      point["omega"] = json_real(p.omega);
      point["react"] = json_real(p.react);
      sweep.push_back(std::move(point));
    }
    note["sweep"] = std::move(sweep);
  }
  return note;
}

// A float in a CSV field: the shortest decimal, empty when not finite.
std::string csv_real(float value) {
  if (!std::isfinite(value)) return "";
  char text[32];
  // to_chars writes no terminating zero, so the string is built from the range up to ptr. It also
  // ignores the locale, which keeps a decimal comma from splitting the field.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// A text field, quoted when it holds a separator, a quote or a line end.
std::string csv_text(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    // An inner quote is doubled: LA,"1" becomes "LA,""1""".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

Json results_json(const ResultsHeader& header, const std::vector<NoteResult>& notes, bool with_sweep) {
  Json doc = Json::object();
  doc["program"] = "vrl";
  doc["version"] = header.version;
  doc["input"] = header.input;
  doc["title"] = trim_blanks(header.title);
  doc["diapas"] = json_real(header.DIAPAS);
  Json list = Json::array();
  for (const NoteResult& n : notes) list.push_back(note_json(n, with_sweep));
  doc["notes"] = std::move(list);
  return doc;
}

void write_json(std::ostream& out, const ResultsHeader& header, const std::vector<NoteResult>& notes,
                bool with_sweep) {
  // Bytes of the description that are not UTF-8 are replaced rather than
  // making the whole document fail.
  out << results_json(header, notes, with_sweep).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

void write_csv(std::ostream& out, const std::vector<NoteResult>& notes) {
  // The column order here must match the fields written in the loop. Warning names go out unquoted
  // because they hold no commas, quotes or line ends.
  out << "degree,name,target_hz,sounding_hz,cents,sjus,warning\n";
  for (const NoteResult& n : notes) {
    const char* warning = warning_name(n.warning);
    out << n.degree << ',' << csv_text(n.name) << ',' << csv_real(n.target_hz()) << ','
        << csv_real(n.sounding_hz()) << ',' << csv_real(n.CENTS) << ',' << csv_real(n.SJUS) << ','
        << (warning != nullptr ? warning : "") << '\n';
  }
}

}  // namespace vrl
