// Targets files, note names and temperaments, resolved against the scale
// of a description.
#include "vrl/targets.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <sstream>

#include "base/csv.h"
#include "base/errors.h"
#include "base/input_limit.h"
#include "scale/gamme.h"

namespace vrl {

namespace {

[[noreturn]] void refuse(const std::string& name, int line, const std::string& detail) {
  throw Error(Fault::kUsage, name, line, detail);
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool starts_with_nocase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (upper(text[i]) != word[i]) return false;
  }
  return true;
}

// The semitones above C (C = 0) of the name at the start of text and the rest of
// the text after it and its accidental; nothing when no name starts it.
std::optional<int> leading_pitch_class(std::string_view& text) {
  struct Name {
    std::string_view word;
    int pc;
  };
  // SOL before SI and the letters: the longest name that fits wins.
  static constexpr Name kNames[] = {{"SOL", 7}, {"DO", 0}, {"RE", 2}, {"MI", 4}, {"FA", 5}, {"LA", 9}, {"SI", 11},
                                    {"C", 0},   {"D", 2},  {"E", 4},  {"F", 5},  {"G", 7},  {"A", 9},  {"B", 11}};
  for (const Name& n : kNames) {
    if (!starts_with_nocase(text, n.word)) continue;
    std::string_view rest = text.substr(n.word.size());
    int pc = n.pc;
    if (!rest.empty() && rest[0] == '#') {
      ++pc;
      rest.remove_prefix(1);
    } else if (!rest.empty() && rest[0] == 'b') {
      --pc;
      rest.remove_prefix(1);
    }
    text = rest;
    return pc;  // -1 (DOb) to 12 (SI#): the accidental may cross the octave written
  }
  return std::nullopt;
}

std::optional<int> whole_integer(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i]) return false;
  }
  return true;
}

// The unit a bare number of the target column is in, by the header's name
// of that column: "target" takes none (a number needs its Hz or c).
enum class BareNumber { kRefused, kHertz, kCents };

TargetRow parse_row(const std::vector<std::string>& fields, const std::string& name, int line, BareNumber bare) {
  TargetRow row;
  row.line = line;
  const std::optional<int> degree = whole_integer(fields[0]);
  if (!degree || *degree < 1) refuse(name, line, "bad degree " + quote_token(fields[0]) + " (expected 1 or more)");
  row.degree = *degree;
  const std::string& target = fields[1];
  std::optional<double> number;
  if (bare != BareNumber::kRefused) number = csv_number(target);
  if (target.empty()) {
    row.kind = TargetRow::Kind::kKept;
  } else if (number) {
    if (bare == BareNumber::kHertz && !(*number > 0.0)) {
      refuse(name, line, "bad frequency " + quote_token(target) + " (expected a positive number of Hz)");
    }
    row.kind = bare == BareNumber::kHertz ? TargetRow::Kind::kHertz : TargetRow::Kind::kCents;
    row.value = *number;
  } else if (std::optional<int> note = parse_note(target)) {
    row.kind = TargetRow::Kind::kNote;
    row.value = *note;
  } else if (ends_with_nocase(target, "hz")) {
    const std::optional<double> hz = csv_number(target, "hz");
    if (!hz || !(*hz > 0.0))
      refuse(name, line, "bad frequency " + quote_token(target) + " (expected a positive number of Hz)");
    row.kind = TargetRow::Kind::kHertz;
    row.value = *hz;
  } else if (ends_with_nocase(target, "c")) {
    const std::optional<double> cents = csv_number(target, "c");
    if (!cents) refuse(name, line, "bad offset " + quote_token(target) + " (expected a number of cents, as -13.7c)");
    row.kind = TargetRow::Kind::kCents;
    row.value = *cents;
  } else {
    refuse(name, line,
           "bad target " + quote_token(target) +
               " (expected a note with its octave as DO5 or C5, a frequency as 523.25Hz, or cents as -13.7c)");
  }
  if (fields.size() > 2 && !fields[2].empty()) {
    const std::optional<double> w = csv_number(fields[2]);
    if (!w || *w < 0.0 || *w > 1e30)
      refuse(name, line, "bad weight " + quote_token(fields[2]) + " (expected a number, 0 or more)");
    row.weight = static_cast<float>(*w);
  }
  return row;
}

}  // namespace

TargetFile load_targets(std::istream& in, const std::string& name) {
  const std::string text = read_bounded(in, name);
  return load_targets(std::string_view(text), name);
}

TargetFile load_targets(std::string_view text, const std::string& name) {
  // A text given whole is bounded as a file or stream read whole is.
  if (text.size() > kMaxInputBytes) throw input_too_long(name);
  TargetFile file;
  file.name = name;
  const CsvTable table = read_csv(text, name);
  if (table.rows.empty()) refuse(name, 1, "no header (expected degree,target,weight)");
  std::vector<std::string> header = table.rows[0].fields;
  for (std::string& f : header) {
    std::transform(f.begin(), f.end(), f.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  }
  // The second column: "target" (a note, 523.25Hz or -13.7c), or "hz" or
  // "cents", where a bare number is in that unit.
  const bool named = header.size() >= 2 && header[0] == "degree" &&
                     (header[1] == "target" || header[1] == "hz" || header[1] == "cents");
  if (!named || header.size() > 3 || (header.size() == 3 && header[2] != "weight")) {
    refuse(name, table.rows[0].line,
           "the first line must be the header degree,target,weight (or degree,hz or degree,cents; "
           "the weight column may be left out)");
  }
  const BareNumber bare = header[1] == "hz"      ? BareNumber::kHertz
                          : header[1] == "cents" ? BareNumber::kCents
                                                 : BareNumber::kRefused;
  const std::size_t columns = header.size();
  for (std::size_t r = 1; r < table.rows.size(); ++r) {
    const CsvRow& csv = table.rows[r];
    const int line = csv.line;
    if (csv.fields.size() != columns) {
      refuse(name, line,
             std::to_string(csv.fields.size()) + " fields (the header has " + std::to_string(columns) + ")");
    }
    TargetRow row = parse_row(csv.fields, name, line, bare);
    for (const TargetRow& before : file.rows) {
      if (before.degree == row.degree) {
        refuse(name, line,
               "degree " + std::to_string(row.degree) + " is named twice (first on line " +
                   std::to_string(before.line) + ")");
      }
    }
    file.rows.push_back(row);
  }
  return file;
}

std::optional<int> parse_note(std::string_view text) {
  const std::optional<int> pc = leading_pitch_class(text);
  if (!pc) return std::nullopt;
  const std::optional<int> octave = whole_integer(text);
  if (!octave || *octave < -10 || *octave > 20) return std::nullopt;
  return (*octave - 4) * 12 + *pc - 9;
}

int parse_pitch_class(std::string_view text) {
  std::string_view rest = text;
  const std::optional<int> pc = leading_pitch_class(rest);
  if (!pc || (!rest.empty() && !whole_integer(rest))) {
    throw Error(Fault::kUsage, "bad note " + quote_token(text) + " (expected a note name as DO, F#, SIb)");
  }
  return (*pc + 12) % 12;
}

const std::vector<Temperament>& temperaments() {
  // Offsets in cents from equal temperament, by the interval above the
  // tonic, from each temperament's definition (see docs/targets.md): the just
  // major scale's 5-limit ratios; a chain of pure fifths from the minor
  // third (three fifths below the tonic) to the augmented fifth (eight
  // above), the wolf between them;
  // the same of fifths narrowed by a quarter of the syntonic comma; and
  // the well temperaments with the tonic in the place of C.
  static const std::vector<Temperament> kTemperaments = {
      {"equal", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"just",
       {0.000000, 11.731285, 3.910002, 15.641287, -13.686286, -1.955001, -9.776284, 1.955001, 13.686286, -15.641287,
        17.596288, -11.731285}},
      {"pythagorean",
       {0.000000, 13.685006, 3.910002, -5.865003, 7.820003, -1.955001, 11.730005, 1.955001, 15.640007, 5.865003,
        -3.910002, 9.775004}},
      {"meantone",
       {0.000000, -23.951001, -6.843143, 10.264715, -13.686286, 3.421572, -20.529429, -3.421572, -27.372572, -10.264715,
        6.843143, -17.107858}},
      {"werckmeister3",
       {0.000000, -9.775004, -7.820003, -5.865003, -9.775004, -1.955001, -11.730005, -3.910002, -7.820003, -11.730005,
        -3.910002, -7.820003}},
      {"kirnberger3",
       {0.000000, -9.775004, -6.843143, -5.865003, -13.686286, -1.955001, -9.776284, -3.421572, -7.820003, -10.264715,
        -3.910002, -11.731285}},
      {"vallotti",
       {0.000000, -5.865003, -3.910002, -1.955001, -7.820003, 1.955001, -7.820003, -1.955001, -3.910002, -5.865003,
        0.000000, -9.775004}},
  };
  return kTemperaments;
}

const Temperament& find_temperament(std::string_view name) {
  std::string names;
  for (const Temperament& t : temperaments()) {
    if (t.name.size() == name.size() && std::equal(name.begin(), name.end(), t.name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return t;
    }
    names += (names.empty() ? "" : ", ") + std::string(t.name);
  }
  throw Error(Fault::kUsage, "unknown temperament " + quote_token(name) + " (known: " + names + ")");
}

float cents_against(float OTUBE, float target_hz) {
  if (!std::isfinite(OTUBE)) return std::numeric_limits<float>::quiet_NaN();
  const double omega =
      static_cast<double>(static_cast<float>(static_cast<double>(target_hz) * static_cast<double>(kTwoPi)));
  return static_cast<float>(1200.0 * std::log2(static_cast<double>(OTUBE) / omega));
}

int temperament_tonic(const TargetPlan& plan, const Description& d) {
  if (plan.tonic) return ((*plan.tonic % 12) + 12) % 12;
  if (plan.file) {
    for (const TargetRow& row : plan.file->rows) {
      if (row.degree == 1 && row.kind == TargetRow::Kind::kNote) {
        return ((static_cast<int>(row.value) + 9) % 12 + 12) % 12;
      }
    }
  }
  return static_cast<int>(((9LL - static_cast<long long>(d.IDECAL)) % 12 + 12) % 12);  // degree 1, IDECAL below LA
}

std::vector<DegreeTarget> resolve_targets(const TargetPlan& plan, const Description& d) {
  const int degrees = d.NTESS > 0 ? d.NTESS : 0;
  std::vector<float> OGAM(static_cast<std::size_t>(degrees));
  std::vector<std::string> NOMNOT(static_cast<std::size_t>(degrees));
  gamme(d.DIAPAS, degrees, d.IDECAL, OGAM, NOMNOT);
  std::vector<DegreeTarget> targets(static_cast<std::size_t>(degrees));
  // Semitones of degree i above LA4, as the scale places it.
  auto steps = [&](int degree) { return static_cast<long long>(degree) - 1 - d.IDECAL; };
  auto pitch_class = [&](int degree) { return static_cast<int>(((steps(degree) + 9) % 12 + 12) % 12); };
  // The pitch class of a note named in semitones above A4.
  auto note_class = [](double semitones) { return ((static_cast<int>(semitones) + 9) % 12 + 12) % 12; };
  const int tonic = temperament_tonic(plan, d);
  // The offset of the temperament for a pitch class, in cents (0 without one).
  auto tempered = [&](int pc) {
    return plan.temperament == nullptr ? 0.0
                                       : plan.temperament->offsets[static_cast<std::size_t>((pc - tonic + 12) % 12)];
  };
  for (int i = 1; i <= degrees; ++i) {
    DegreeTarget& t = targets[static_cast<std::size_t>(i - 1)];
    t.hz = static_cast<float>(static_cast<double>(OGAM[static_cast<std::size_t>(i - 1)]) / static_cast<double>(kTwoPi));
    if (plan.temperament != nullptr) {
      const double offset = tempered(pitch_class(i));
      t.hz = static_cast<float>(static_cast<double>(t.hz) * std::exp2(offset / 1200.0));
      t.source = TargetSource::kTemperament;
    }
  }
  if (!plan.file) return targets;
  for (const TargetRow& row : plan.file->rows) {
    if (row.degree > degrees) {
      refuse(plan.file->name, row.line,
             "degree " + std::to_string(row.degree) + " is not in the scale (" +
                 (degrees > 0 ? "degrees 1 to " + std::to_string(degrees) : std::string("no degree")) + ")");
    }
    DegreeTarget& t = targets[static_cast<std::size_t>(row.degree - 1)];
    const float equal = static_cast<float>(static_cast<double>(OGAM[static_cast<std::size_t>(row.degree - 1)]) /
                                           static_cast<double>(kTwoPi));
    double hz = t.hz;
    switch (row.kind) {
      case TargetRow::Kind::kKept:
        break;
      case TargetRow::Kind::kNote: {
        // The note at its pitch in the temperament, equal-tempered without
        // one: the equal-tempered pitch rounded to float, then the offset,
        // as a degree's own target is formed.
        const float equal_note = static_cast<float>(static_cast<double>(d.DIAPAS) * std::exp2(row.value / 12.0));
        hz = plan.temperament == nullptr
                 ? static_cast<double>(equal_note)
                 : static_cast<double>(equal_note) * std::exp2(tempered(note_class(row.value)) / 1200.0);
        break;
      }
      case TargetRow::Kind::kHertz:
        hz = row.value;
        break;
      case TargetRow::Kind::kCents:
        hz = static_cast<double>(equal) * std::exp2(row.value / 1200.0);
        break;
    }
    if (row.kind != TargetRow::Kind::kKept) {
      t.hz = static_cast<float>(hz);
      t.source = TargetSource::kFile;
    }
    if (!(t.hz > 0.0f) || !std::isfinite(t.hz)) {
      refuse(plan.file->name, row.line,
             "the target of degree " + std::to_string(row.degree) + " is not a positive frequency");
    }
    t.weight = row.weight;
  }
  return targets;
}

std::vector<float> target_aims(const std::vector<DegreeTarget>& targets) {
  std::vector<float> aims(targets.size(), std::numeric_limits<float>::quiet_NaN());
  for (std::size_t k = 0; k < targets.size(); ++k) {
    if (targets[k].source != TargetSource::kScale) aims[k] = targets[k].hz;
  }
  return aims;
}

void apply_targets(std::vector<NoteResult>& notes, const std::vector<DegreeTarget>& targets) {
  for (NoteResult& n : notes) {
    if (n.degree < 1 || static_cast<std::size_t>(n.degree) > targets.size()) continue;
    const DegreeTarget& t = targets[static_cast<std::size_t>(n.degree - 1)];
    n.target_source = t.source;
    n.weight = t.weight;
    if (t.source == TargetSource::kScale) {
      n.target_used_hz = n.target_hz();
      n.target_cents = n.CENTS;
    } else {
      n.target_used_hz = t.hz;
      n.target_cents = cents_against(n.OTUBE, t.hz);
    }
  }
}

const char* target_source_name(TargetSource source) {
  switch (source) {
    case TargetSource::kScale:
      return "scale";
    case TargetSource::kFile:
      return "file";
    case TargetSource::kTemperament:
      return "temperament";
  }
  return "scale";
}

std::string target_note_name(const NoteResult& n) {
  if (n.target_source == TargetSource::kScale) return n.name;
  static constexpr const char* kChromatic[] = {"DO",  "DO#", "RE",   "RE#", "MI",  "FA",
                                               "FA#", "SOL", "SOL#", "LA",  "LA#", "SI"};
  const double scale_hz = static_cast<double>(n.target_hz());
  const double hz = static_cast<double>(n.target_used_hz);
  const auto at = std::find(std::begin(kChromatic), std::end(kChromatic), n.name);
  if (at == std::end(kChromatic) || !(scale_hz > 0.0) || !(hz > 0.0) || !std::isfinite(hz)) return n.name;
  const double steps = std::round(12.0 * std::log2(hz / scale_hz));
  if (!(std::fabs(steps) < 1e6)) return n.name;
  const long k = ((static_cast<long>(at - std::begin(kChromatic)) + static_cast<long>(steps)) % 12 + 12) % 12;
  return kChromatic[k];
}

}  // namespace vrl
