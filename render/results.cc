// JSON and CSV results.
#include "render/results.h"
#include "render/utf8.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/shortest.h"
#include "base/trim.h"
#include "vrl/summary.h"
#include "vrl/targets.h"

namespace vrl {

// Turns evaluated notes into JSON and CSV. For JSON, a tree is built first, note by note with the
// summary after them, and a recursive writer then makes the text from it; CSV goes straight from
// the notes to the stream. Both write reals with shortest_decimal, and a value that is not finite
// becomes null in JSON and an empty field in CSV.
Json json_real(float value) {
  if (!std::isfinite(value)) return Json(nullptr);
  return Json(value);
}

namespace {

// A value that is not finite keeps its place as null, so positions in the list still match those
// in the vector.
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
  // Repaired before the search, so that quoting is decided on the very text that is written.
  const std::string value = valid_utf8(raw);
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    // A quote inside the field is doubled: a"b,c is written as "a""b,c".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

// The flag only adds the "against" label; the figures are taken from s as they are.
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

// The line break comes before an item, not after it, so a comma stays at the end of the line
// above. Depth 2 gives a line end and four blanks.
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
      // Without this early return the closing indent would split an empty object over two lines.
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
        // On separate lines the indent follows the comma, so a blank after it would trail at the
        // line's end.
        if (!first) text += flat ? ", " : ",";
        first = false;
        if (!flat) append_indent(text, depth + 1);
        append_json(text, item, depth + 1);
      }
      if (!flat) append_indent(text, depth);
      text += ']';
      return;
    }
    // Catches a non-finite real that was put in the tree without json_real, and writes it as null
    // too.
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

namespace {

// The results' text written straight from the notes, in the layout
// append_json gives results_json's document: each member on a line of its
// own, indented two blanks a level, a list of plain values on one line.
class ResultsWriter {
 public:
  // room: the bytes the text is expected to take; values: about how many
  // reals it writes, which sizes the table of their texts.
  ResultsWriter(std::string& text, std::size_t room, std::size_t values) : text_(text) {
    text_.resize(room);
    Table& t = table();
    const int wanted = std::bit_width(std::clamp<std::size_t>(values / 2, 64, 4096) - 1);
    if (wanted > t.bits) {
      t.bits = wanted;
      t.slots.assign(std::size_t{1} << wanted, Shortest{});
    }
    slots_ = t.slots.data();
    shift_ = 32 - t.bits;
  }
  // The text ends: the room not written is given back.
  ~ResultsWriter() { text_.resize(size_); }

  // An object or a list of objects opens; its members follow.
  void open(char bracket) {
    put(bracket);
    ++depth_;
    first_ = true;
  }
  // The object or list closes: empty as "{}" or "[]", else on a line of
  // its own.
  void close(char bracket) {
    --depth_;
    if (!first_) newline();
    put(bracket);
    first_ = false;
  }
  // The next member of an object: its key, then its value.
  // REQUIRES: name is printable ASCII without a quote or a backslash (the
  // keys are the writer's own).
  ResultsWriter& key(std::string_view name) {
    next();
    put('"');
    put(name);
    put("\": ");
    return *this;
  }
  // The next item of a list of objects.
  void item() { next(); }

  void string(std::string_view value) {
    // Printable ASCII without a quote or a backslash stands as it is;
    // anything else is escaped (and bytes that are not UTF-8 replaced) as
    // the JSON library does.
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f && c != '"' && c != '\\';
    });
    if (plain) {
      put('"');
      put(value);
      put('"');
    } else {
      put(Json(std::string(value)).dump(-1, ' ', false, Json::error_handler_t::replace));
    }
  }
  void string_or_null(const char* value) {
    if (value != nullptr) {
      string(value);
    } else {
      put("null");
    }
  }
  void real(float value) {
    // The same values come again and again (each hole's corrected length
    // takes two values over the notes, and most values stay from one
    // evaluation of an edited description to the next): their texts are
    // kept by their bits in a table of the thread's that outlives the
    // writer, each slot holding the last value that fell in it.
    if (!std::isfinite(value)) {
      put("null");
      return;
    }
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    Shortest& slot = slots_[(bits * 2654435761u) >> shift_];
    if (slot.size == 0 || slot.bits != bits) {
      const std::string text = shortest_decimal(value);
      slot.bits = bits;
      slot.size = static_cast<std::uint8_t>(text.size());
      std::memcpy(slot.text, text.data(), text.size());
    }
    put(std::string_view(slot.text, slot.size));
  }
  void integer(int value) {
    char digits[16];
    put(std::string_view(digits,
                         static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)));
  }
  void boolean(bool value) { put(value ? std::string_view("true") : std::string_view("false")); }
  // A list of reals, booleans or texts on one line.
  template <typename List, typename Each>
  void flat(const List& list, Each each) {
    put('[');
    bool first = true;
    for (const auto& v : list) {
      if (!first) put(", ");
      first = false;
      each(v);
    }
    put(']');
  }
  void reals(const std::vector<float>& list) {
    flat(list, [this](float v) { real(v); });
  }

 private:
  void next() {
    if (!first_) put(',');
    first_ = false;
    newline();
  }
  void newline() {
    room(1 + 2 * static_cast<std::size_t>(depth_));
    text_[size_++] = '\n';
    std::memset(text_.data() + size_, ' ', 2 * static_cast<std::size_t>(depth_));
    size_ += 2 * static_cast<std::size_t>(depth_);
  }
  // The text is written into room made beforehand, without a call of the
  // string's own per character.
  void room(std::size_t n) {
    if (size_ + n > text_.size()) text_.resize(2 * (size_ + n));
  }
  void put(char c) {
    room(1);
    text_[size_++] = c;
  }
  void put(std::string_view part) {
    room(part.size());
    std::memcpy(text_.data() + size_, part.data(), part.size());
    size_ += part.size();
  }

  // A float's shortest text has at most 15 characters ("-1.17549435e-38").
  struct Shortest {
    std::uint32_t bits = 0;
    std::uint8_t size = 0;  // 0: empty
    char text[15];
  };
  // The thread's table: 64 to 4096 slots (20 bytes each), grown to what the
  // largest text so far wanted, and kept from one text to the next (the
  // designer page writes the texts of an edited description again and
  // again, most of its values the same).
  struct Table {
    int bits = 0;
    std::vector<Shortest> slots;
  };
  static Table& table() {
    thread_local Table t;
    return t;
  }

  std::string& text_;
  std::size_t size_ = 0;
  int depth_ = 0;
  bool first_ = true;
  Shortest* slots_;
  int shift_;
};

void write_note(ResultsWriter& w, const NoteResult& n, bool with_sweep, bool with_targets) {
  w.open('{');
  w.key("degree").integer(n.degree);
  w.key("name").string(target_note_name(n));
  if (with_targets) w.key("scale_name").string(n.name);
  w.key("oref").real(n.OREF);
  w.key("otube").real(n.OTUBE);
  w.key("target_hz").real(n.target_hz());
  w.key("sounding_hz").real(n.sounding_hz());
  w.key("cents").real(n.CENTS);
  w.key("sjus").real(n.SJUS);
  w.key("dlemb").real(n.DLEMB);
  w.key("lemb").real(n.LEMB);
  w.key("zeros").reals(n.zeros);
  const char* warning = warning_name(n.warning);
  w.key("warning").string_or_null(warning);
  std::vector<const char*> warnings;
  if (warning != nullptr) warnings.push_back(warning);
  if (n.described.pole) warnings.push_back("described_choice_is_pole");
  w.key("warnings").flat(warnings, [&w](const char* text) { w.string(text); });
  w.key("described").open('{');
  w.key("otube").real(n.described.OTUBE);
  w.key("sounding_hz").real(n.described.sounding_hz());
  w.key("cents").real(n.described.CENTS);
  w.key("sjus").real(n.described.SJUS);
  w.key("zeros").reals(n.described.zeros);
  w.key("warning").string_or_null(warning_name(n.described.warning));
  w.key("pole").boolean(n.described.pole);
  w.close('}');
  w.key("open").flat(n.open, [&w](bool open) { w.boolean(open); });
  w.key("lcorrige").reals(n.LCORRIGE);
  if (with_targets) {
    w.key("target").open('{');
    w.key("hz").real(n.target_used_hz);
    w.key("source").string(target_source_name(n.target_source));
    w.key("cents").real(n.cents_used());
    w.key("weight").real(n.weight);
    w.close('}');
  }
  if (with_sweep) {
    w.key("sweep").open('[');
    for (const SweepPoint& p : n.sweep) {
      w.item();
      w.open('{');
      w.key("omega").real(p.omega);
      w.key("react").real(p.react);
      w.close('}');
    }
    w.close(']');
  }
  w.close('}');
}

void write_results(ResultsWriter& w, const ResultsHeader& header, const std::vector<NoteResult>& notes,
                   bool with_sweep) {
  w.open('{');
  w.key("program").string("vrl");
  w.key("version").string(header.version);
  w.key("input").string(header.input);
  w.key("title").string(trim_blanks(header.title));
  w.key("diapas").real(header.DIAPAS);
  w.key("notes").open('[');
  for (const NoteResult& n : notes) {
    w.item();
    write_note(w, n, with_sweep, header.with_targets);
  }
  w.close(']');
  const Summary s = summarize(notes);
  w.key("summary").open('{');
  w.key("rms_cents").real(s.rms_cents);
  w.key("max_abs_cents").real(s.max_abs_cents);
  w.key("max_degree").integer(s.max_degree);
  w.key("within_5_cents").integer(s.within_5_cents);
  w.key("without_mode").integer(s.without_mode);
  w.key("notes").integer(s.notes);
  w.key("no_mode_cents").real(static_cast<float>(kNoModeCents));
  if (header.with_targets) w.key("against").string("targets");
  w.close('}');
  w.key("warnings").flat(header.warnings, [&w](const std::string& line) { w.string(line); });
  w.close('}');
}

}  // namespace

std::string results_json_text(const ResultsHeader& header, const std::vector<NoteResult>& notes, bool with_sweep) {
  std::string text;
  {
    // Room for about 16 bytes a value, so that the text seldom grows.
    std::size_t values = 0;
    for (const NoteResult& n : notes) values += 40 + 2 * n.LCORRIGE.size() + (with_sweep ? 4 * n.sweep.size() : 0);
    ResultsWriter w(text, 512 + 16 * values, values);
    write_results(w, header, notes, with_sweep);
  }
  text += '\n';
  return text;
}

void write_json(std::ostream& out, const ResultsHeader& header, const std::vector<NoteResult>& notes, bool with_sweep) {
  out << results_json_text(header, notes, with_sweep);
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
