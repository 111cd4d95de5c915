// JSON and CSV results.
#include "render/results.h"
#include "render/utf8.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/shortest.h"
#include "base/trim.h"
#include "vrl/summary.h"
#include "vrl/targets.h"

namespace vrl {

Json json_real(float value) {
  if (!std::isfinite(value)) return Json(nullptr);
  return Json(value);
}

namespace {

Json real_list(const std::vector<float>& values) {
  Json list = Json::array();
  for (float v : values) list.push_back(json_real(v));
  return list;
}

Json note_json(const NoteResult& n, bool with_sweep, bool with_targets) {
  Json note = Json::object();
  note["degree"] = n.degree;
  // The note aimed at; with targets, the scale's own name beside it.
  note["name"] = target_note_name(n);
  if (with_targets) note["scale_name"] = n.name;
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
  note["warning"] = warning != nullptr ? Json(warning) : Json(nullptr);
  // Every warning of the note: its mode's, and whether the plain run's
  // figures for it (described, below) are the pole of the reactance.
  Json warnings = Json::array();
  if (warning != nullptr) warnings.push_back(warning);
  if (n.described.pole) warnings.push_back("described_choice_is_pole");
  note["warnings"] = std::move(warnings);
  const char* described_warning = warning_name(n.described.warning);
  note["described"] = {
      {"otube", json_real(n.described.OTUBE)},
      {"sounding_hz", json_real(n.described.sounding_hz())},
      {"cents", json_real(n.described.CENTS)},
      {"sjus", json_real(n.described.SJUS)},
      {"zeros", real_list(n.described.zeros)},
      {"warning", described_warning != nullptr ? Json(described_warning) : Json(nullptr)},
      {"pole", n.described.pole},
  };
  Json open = Json::array();
  for (bool o : n.open) open.push_back(o);
  note["open"] = std::move(open);
  note["lcorrige"] = real_list(n.LCORRIGE);
  if (with_targets) {
    note["target"] = {
        {"hz", json_real(n.target_used_hz)},
        {"source", target_source_name(n.target_source)},
        {"cents", json_real(n.cents_used())},
        {"weight", json_real(n.weight)},
    };
  }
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
std::string csv_real(float value) { return shortest_decimal(value, ""); }

// A text field, quoted when it holds a separator, a quote or a line end.
std::string csv_text(const std::string& raw) {
  const std::string value = valid_utf8(raw);
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

Json summary_json(const Summary& s, bool with_targets) {
  Json doc = {
      {"rms_cents", json_real(s.rms_cents)},
      {"max_abs_cents", json_real(s.max_abs_cents)},
      {"max_degree", s.max_degree},
      {"within_5_cents", s.within_5_cents},
      {"without_mode", s.without_mode},
      {"notes", s.notes},
      {"no_mode_cents", json_real(static_cast<float>(kNoModeCents))},
  };
  if (with_targets) doc["against"] = "targets";
  return doc;
}

Json results_json(const ResultsHeader& header, const std::vector<NoteResult>& notes, bool with_sweep) {
  Json doc = Json::object();
  doc["program"] = "vrl";
  doc["version"] = header.version;
  doc["input"] = header.input;
  doc["title"] = trim_blanks(header.title);
  doc["diapas"] = json_real(header.DIAPAS);
  Json list = Json::array();
  for (const NoteResult& n : notes) list.push_back(note_json(n, with_sweep, header.with_targets));
  doc["notes"] = std::move(list);
  doc["summary"] = summary_json(summarize(notes), header.with_targets);
  Json warnings = Json::array();
  for (const std::string& w : header.warnings) warnings.push_back(w);
  doc["warnings"] = std::move(warnings);
  return doc;
}

namespace {

void append_indent(std::string& text, int depth) {
  text += '\n';
  text.append(static_cast<std::size_t>(2 * depth), ' ');
}

// The library writes the structure and the strings; the numbers are
// written here, a real as the shortest decimal of the float itself (the
// library's own float printer is not always the shortest, nor the nearest
// of the shortest).
void append_json(std::string& text, const Json& value, int depth) {
  switch (value.type()) {
    case Json::value_t::object: {
      if (value.empty()) {
        text += "{}";
        return;
      }
      text += '{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) text += ',';
        first = false;
        append_indent(text, depth + 1);
        // Bytes that are not UTF-8 (from a description's text) are
        // replaced rather than making the whole document fail.
        text += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
        text += ": ";
        append_json(text, item, depth + 1);
      }
      append_indent(text, depth);
      text += '}';
      return;
    }
    case Json::value_t::array: {
      if (value.empty()) {
        text += "[]";
        return;
      }
      // A list of numbers, booleans or texts stands on one line.
      const bool flat = std::none_of(value.begin(), value.end(), [](const Json& item) { return item.is_structured(); });
      text += '[';
      bool first = true;
      for (const Json& item : value) {
        if (!first) text += flat ? ", " : ",";
        first = false;
        if (!flat) append_indent(text, depth + 1);
        append_json(text, item, depth + 1);
      }
      if (!flat) append_indent(text, depth);
      text += ']';
      return;
    }
    case Json::value_t::number_float: {
      text += shortest_decimal(value.get<float>(), "null");
      return;
    }
    default:
      text += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
  }
}

}  // namespace

std::string json_text(const Json& doc) {
  std::string text;
  append_json(text, doc, 0);
  text += '\n';
  return text;
}

void write_json(std::ostream& out, const ResultsHeader& header, const std::vector<NoteResult>& notes, bool with_sweep) {
  out << json_text(results_json(header, notes, with_sweep));
}

void write_csv(std::ostream& out, const std::vector<NoteResult>& notes, bool with_targets) {
  out << "degree,name,target_hz,sounding_hz,cents,sjus,warning";
  out << (with_targets ? ",target_used_hz,target_source,target_cents,weight,scale_name\n" : "\n");
  for (const NoteResult& n : notes) {
    const char* warning = warning_name(n.warning);
    out << n.degree << ',' << csv_text(target_note_name(n)) << ',' << csv_real(n.target_hz()) << ','
        << csv_real(n.sounding_hz()) << ',' << csv_real(n.CENTS) << ',' << csv_real(n.SJUS) << ','
        << (warning != nullptr ? warning : "");
    if (with_targets) {
      out << ',' << csv_real(n.target_used_hz) << ',' << target_source_name(n.target_source) << ','
          << csv_real(n.cents_used()) << ',' << csv_real(n.weight) << ',' << csv_text(n.name);
    }
    out << '\n';
  }
}

std::vector<NoteResult> judged_against_targets(std::vector<NoteResult> notes) {
  for (NoteResult& n : notes) {
    if (n.target_source == TargetSource::kScale) continue;
    n.name = target_note_name(n);  // before OREF becomes the target
    const double target =
        static_cast<double>(static_cast<float>(static_cast<double>(n.target_used_hz) * static_cast<double>(kTwoPi)));
    n.OREF = static_cast<float>(target);
    n.CENTS = n.target_cents;
    n.SJUS = static_cast<float>(std::fabs(static_cast<double>(n.OTUBE) - target) / target);
  }
  return notes;
}

std::string targets_text(const TargetPlan& plan, const Description& d) {
  if (!plan.file && plan.temperament == nullptr) return "";
  std::string scale = "the equal-tempered scale";
  if (plan.temperament != nullptr) {
    static constexpr const char* kPitchClass[] = {"DO",  "DO#", "RE",   "RE#", "MI",  "FA",
                                                  "FA#", "SOL", "SOL#", "LA",  "LA#", "SI"};
    const int tonic = temperament_tonic(plan, d);  // as resolve_targets takes it
    const std::string name(plan.temperament->name);
    scale = name == "equal" ? "the equal temperament"
                            : "the " + name + " temperament on " + kPitchClass[static_cast<std::size_t>(tonic)];
  }
  if (!plan.file) return scale;
  std::vector<bool> named(static_cast<std::size_t>(d.NTESS > 0 ? d.NTESS : 0), false);
  bool notes = false;  // a row names a note, which the temperament then tunes
  for (const TargetRow& row : plan.file->rows) {
    if (row.kind != TargetRow::Kind::kKept && row.degree >= 1 && static_cast<std::size_t>(row.degree) <= named.size()) {
      named[static_cast<std::size_t>(row.degree - 1)] = true;
      notes = notes || row.kind == TargetRow::Kind::kNote;
    }
  }
  // A file of weights alone (every row keeping its degree's target) names
  // no target: the notes are judged against the scale or the temperament.
  if (std::none_of(named.begin(), named.end(), [](bool b) { return b; })) return scale;
  const bool every = std::all_of(named.begin(), named.end(), [](bool b) { return b; });
  const bool tempered = notes && plan.temperament != nullptr && std::string_view(plan.temperament->name) != "equal";
  if (tempered)
    return "the targets of " + plan.file->name + ", its notes" + (every ? "" : " and the other degrees") + " in " +
           scale;
  return "the targets of " + plan.file->name + (every ? "" : ", the other degrees " + scale);
}

}  // namespace vrl
