// The machine-readable results: the JSON and CSV of every bundled example
// against the report the same run prints, floats read back to the bit; the
// traced and the quiet evaluations giving the same numbers on every example
// and every end-to-end case; non-finite values and failed runs.
#include "render/results.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/trim.h"
#include "engine/note_loop.h"
#include "testing/test_files.h"
#include "textio/fields.h"
#include "vrl/description.h"
#include "vrl/targets.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Equal to the bit, every NaN being one NaN (the JSON writes none of them).
bool same_float(float a, float b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); }

// The float of a JSON number, or NaN for null.
float real_of(const Json& value) { return value.is_null() ? std::nanf("") : value.get<float>(); }

std::vector<fs::path> example_dirs() {
  std::vector<fs::path> dirs;
  for (const auto& entry : fs::directory_iterator(fs::path(VRL_SOURCE_DIR) / "examples")) {
    if (entry.is_directory()) dirs.push_back(entry.path());
  }
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

// The description file of a case folder, empty when it has none.
fs::path description_of(const fs::path& dir) {
  if (fs::exists(dir / "vrl.dat")) return dir / "vrl.dat";
  if (!fs::exists(dir / "description.txt")) return {};
  std::string shared = slurp(dir / "description.txt");
  while (!shared.empty() && (shared.back() == '\n' || shared.back() == ' ')) shared.pop_back();
  return dir / shared;
}

Description load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return load_description(in, path.filename().string());
}

// The four-line result blocks of a report: the lines after the header.
struct ReportNote {
  std::string name, oref, otube, cents;
};
std::vector<ReportNote> report_notes(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The header ends with the dotted line after the last ruler.
  std::size_t at = 0;
  const std::string ruler = "         |         |";
  std::size_t last_ruler = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(ruler, 0) == 0) last_ruler = i;
  }
  at = last_ruler + 2;
  std::vector<ReportNote> notes;
  for (; at + 3 < lines.size() + 1 && at + 2 < lines.size(); at += 4) {
    notes.push_back({trim_blanks(lines[at].substr(0, 10)), lines[at + 1].substr(0, 10), lines[at + 1].substr(10, 10),
                     lines[at + 2].substr(10, 10)});
  }
  return notes;
}

TEST(Results, ExamplesAsJsonAndCsvMatchTheReport) {
  for (const fs::path& example : example_dirs()) {
    SCOPED_TRACE(example.string());
    ScratchDir dir("vrl_results_" + example.filename().string());
    fs::copy_file(example / "vrl.dat", dir / "vrl.dat");
    ProgramRun run = run_program(
        VRL_BINARY, {"--degree", "0", "--quiet", "--json", "r.json", "--csv", "r.csv", "--sweep"}, dir.path(), "");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(slurp(dir / "vrl.out"), slurp(example / "vrl.out")) << "the report of the plain run";

    const Json doc = Json::parse(slurp(dir / "r.json"));
    EXPECT_EQ(doc["program"], "vrl");
    EXPECT_EQ(doc["version"], VRL_VERSION);
    EXPECT_EQ(doc["input"], "vrl.dat");
    const Description d = load(example / "vrl.dat");
    EXPECT_EQ(doc["title"], trim_blanks(d.title));
    EXPECT_EQ(bits(real_of(doc["diapas"])), bits(d.DIAPAS));

    // The same notes, with the report's figures to its decimal.
    const std::vector<ReportNote> printed = report_notes(slurp(example / "vrl.out"));
    const Json& notes = doc["notes"];
    ASSERT_EQ(notes.size(), printed.size());
    ASSERT_EQ(notes.size(), static_cast<std::size_t>(d.NTESS));
    for (std::size_t i = 0; i < printed.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i + 1));
      const Json& n = notes[i];
      EXPECT_EQ(n["degree"], static_cast<int>(i + 1));
      EXPECT_EQ(n["name"], printed[i].name);
      EXPECT_EQ(fix_field(10, 1, real_of(n["oref"])), printed[i].oref);
      EXPECT_EQ(fix_field(10, 1, real_of(n["otube"])), printed[i].otube);
      EXPECT_EQ(fix_field(10, 1, real_of(n["cents"])), printed[i].cents);
    }

    // Every float reads back to the bit of the library's evaluation.
    const std::vector<NoteResult> expected = evaluate(d, 0, {nullptr, true});
    ASSERT_EQ(expected.size(), notes.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const NoteResult& e = expected[i];
      const Json& n = notes[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(bits(real_of(n["oref"])), bits(e.OREF));
      EXPECT_EQ(bits(real_of(n["otube"])), bits(e.OTUBE));
      EXPECT_EQ(bits(real_of(n["target_hz"])), bits(e.target_hz()));
      EXPECT_EQ(bits(real_of(n["sounding_hz"])), bits(e.sounding_hz()));
      EXPECT_EQ(bits(real_of(n["cents"])), bits(e.CENTS));
      EXPECT_EQ(bits(real_of(n["sjus"])), bits(e.SJUS));
      EXPECT_EQ(bits(real_of(n["dlemb"])), bits(e.DLEMB));
      EXPECT_EQ(bits(real_of(n["lemb"])), bits(e.LEMB));
      ASSERT_EQ(n["zeros"].size(), e.zeros.size());
      for (std::size_t k = 0; k < e.zeros.size(); ++k) EXPECT_EQ(bits(real_of(n["zeros"][k])), bits(e.zeros[k]));
      const char* warning = warning_name(e.warning);
      EXPECT_EQ(n["warning"], warning != nullptr ? Json(warning) : Json(nullptr));
      ASSERT_EQ(n["open"].size(), static_cast<std::size_t>(d.NTROU));
      ASSERT_EQ(n["lcorrige"].size(), static_cast<std::size_t>(d.NTROU));
      for (std::size_t h = 0; h < e.open.size(); ++h) {
        EXPECT_EQ(n["open"][h].get<bool>(), d.DOIGTE[i][h] == 0);
        EXPECT_EQ(bits(real_of(n["lcorrige"][h])), bits(e.LCORRIGE[h]));
      }
      ASSERT_EQ(n["sweep"].size(), 100u);
      for (std::size_t k = 0; k < 100; ++k) {
        EXPECT_EQ(bits(real_of(n["sweep"][k]["omega"])), bits(e.sweep[k].omega));
        EXPECT_TRUE(same_float(real_of(n["sweep"][k]["react"]), e.sweep[k].react));
      }
      // The plain run's choice under its own name: on the examples it is
      // the note's mode itself.
      EXPECT_EQ(n["described"]["pole"], false);
      EXPECT_EQ(bits(real_of(n["described"]["otube"])), bits(e.described.OTUBE));
      EXPECT_EQ(n["warnings"], warning != nullptr ? Json::array({warning}) : Json::array());
      EXPECT_EQ(n.size(), 17u) << n.dump();
    }

    // The CSV: the same notes and values.
    std::istringstream csv(slurp(dir / "r.csv"));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "degree,name,target_hz,sounding_hz,cents,sjus,warning");
    for (const Json& n : notes) {
      ASSERT_TRUE(std::getline(csv, line));
      std::vector<std::string> fields;
      std::istringstream row(line);
      for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
      if (!line.empty() && line.back() == ',') fields.push_back("");
      ASSERT_EQ(fields.size(), 7u) << line;
      EXPECT_EQ(fields[0], std::to_string(n["degree"].get<int>()));
      EXPECT_EQ(fields[1], n["name"].get<std::string>());
      EXPECT_EQ(bits(std::strtof(fields[2].c_str(), nullptr)), bits(real_of(n["target_hz"])));
      EXPECT_EQ(bits(std::strtof(fields[3].c_str(), nullptr)), bits(real_of(n["sounding_hz"])));
      EXPECT_EQ(bits(std::strtof(fields[4].c_str(), nullptr)), bits(real_of(n["cents"])));
      EXPECT_EQ(bits(std::strtof(fields[5].c_str(), nullptr)), bits(real_of(n["sjus"])));
      EXPECT_EQ(fields[6], n["warning"].is_null() ? "" : n["warning"].get<std::string>());
    }
    EXPECT_FALSE(std::getline(csv, line)) << "one row per note";
  }
}

void expect_same(const NoteResult& a, const NoteResult& b) {
  SCOPED_TRACE("degree " + std::to_string(a.degree));
  EXPECT_EQ(a.degree, b.degree);
  EXPECT_EQ(a.name, b.name);
  for (auto [x, y] : {std::pair{a.OREF, b.OREF},
                      {a.OTUBE, b.OTUBE},
                      {a.CENTS, b.CENTS},
                      {a.SJUS, b.SJUS},
                      {a.DLEMB, b.DLEMB},
                      {a.LEMB, b.LEMB}}) {
    EXPECT_EQ(bits(x), bits(y));
  }
  EXPECT_EQ(a.warning, b.warning);
  EXPECT_EQ(a.open, b.open);
  ASSERT_EQ(a.zeros.size(), b.zeros.size());
  for (std::size_t k = 0; k < a.zeros.size(); ++k) EXPECT_EQ(bits(a.zeros[k]), bits(b.zeros[k]));
  ASSERT_EQ(a.LCORRIGE.size(), b.LCORRIGE.size());
  for (std::size_t k = 0; k < a.LCORRIGE.size(); ++k) EXPECT_EQ(bits(a.LCORRIGE[k]), bits(b.LCORRIGE[k]));
  ASSERT_EQ(a.sweep.size(), b.sweep.size());
  for (std::size_t k = 0; k < a.sweep.size(); ++k) {
    EXPECT_EQ(bits(a.sweep[k].omega), bits(b.sweep[k].omega));
    EXPECT_EQ(bits(a.sweep[k].react), bits(b.sweep[k].react));
  }
}

// Formatting the trace changes nothing of the numbers: every example and
// every end-to-end case whose description reads, over every degree and
// over each single degree.
TEST(Results, TracedAndQuietEvaluationsAgreeToTheBit) {
  std::vector<fs::path> dirs = example_dirs();
  for (const auto& entry : fs::directory_iterator(fs::path(VRL_SOURCE_DIR) / "programs" / "vrl" / "testdata")) {
    if (entry.is_directory()) dirs.push_back(entry.path());
  }
  int evaluated = 0;
  for (const fs::path& dir : dirs) {
    SCOPED_TRACE(dir.string());
    const fs::path path = description_of(dir);
    if (path.empty()) continue;
    Description d;
    try {
      d = load(path);
    } catch (const Error&) {
      continue;  // a case of the reading faults
    }
    for (int degree = 0; degree <= std::min(d.NTESS, 3); ++degree) {
      std::string trace;
      const std::vector<NoteResult> traced =
          evaluate(d, degree, {[&](std::string_view line) { trace.append(line).append("\n"); }, true});
      const std::vector<NoteResult> quiet = evaluate(d, degree, {nullptr, true});
      ASSERT_EQ(traced.size(), quiet.size());
      for (std::size_t i = 0; i < traced.size(); ++i) expect_same(traced[i], quiet[i]);
      if (!traced.empty()) {
        EXPECT_NE(trace.find(" OREF,OTUBE,SJUS,CENTS ="), std::string::npos);
      }
    }
    ++evaluated;
  }
  EXPECT_GE(evaluated, 20);
}

// Every real is the shortest decimal that reads back to its float, and of
// those the nearest (std::to_chars): the library's own float printer gives
// 2765.0313 for 2765.03125 and 1.4343999e+10 for 1.4344e+10.
TEST(Results, RealsAreTheShortestDecimalOfTheirFloat) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {2765.03125f, "2765.0312"},
      {1.4344e10f, "1.4344e+10"},
      {440.0f, "440"},
      {0.1f, "0.1"},
      {-0.0f, "-0"},
      {1e-45f, "1e-45"},
      {3.4028235e38f, "3.4028235e+38"},
      {std::nanf(""), "null"},
      {-INFINITY, "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_text(Json::array({json_real(c.value)})), std::string("[") + c.text + "]\n") << c.text;
    EXPECT_EQ(json_text(Json::array({Json(c.value)})), std::string("[") + c.text + "]\n") << c.text;
  }

  // Every number of a whole document with its sweeps, the texts taken out.
  const Description d = load(fs::path(VRL_SOURCE_DIR) / "examples" / "transverse12" / "vrl.dat");
  const std::string text =
      json_text(results_json({"1.1.0", "t.dat", d.title, d.DIAPAS}, evaluate(d, 0, {nullptr, true}), true));
  // The numbers: runs of number characters outside the texts.
  int seen = 0;
  bool in_text = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_text) {
      if (c == '\\') ++i;
      if (c == '"') in_text = false;
      continue;
    }
    if (c == '"') {
      in_text = true;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) continue;
    const std::size_t end = text.find_first_not_of("0123456789.eE+-", i);
    const std::string token = text.substr(i, end - i);
    const float value = std::strtof(token.c_str(), nullptr);
    char shortest[32];
    const std::string expected(shortest, std::to_chars(shortest, shortest + sizeof shortest, value).ptr);
    ASSERT_EQ(token, expected);
    ++seen;
    i = end - 1;
  }
  EXPECT_GT(seen, 21 * 100);
}

// The text written in one pass is the document's text to the byte: on
// every example and on a note without a mode, with and without the
// sweeps, against the scale, a temperament and a targets file, and with a
// title and warnings that must be escaped or hold bytes that are not UTF-8.
// One after the other in one thread, so that the texts of reals the writer
// keeps from call to call meet thousands of other values in their slots.
TEST(Results, OnePassTextIsTheDocumentsText) {
  std::vector<fs::path> descriptions;
  for (const fs::path& example : example_dirs()) descriptions.push_back(example / "vrl.dat");
  descriptions.push_back(
      description_of(fs::path(VRL_SOURCE_DIR) / "programs" / "vrl" / "testdata" / "numeric_vint_zero"));
  const std::vector<std::string> warnings = {"x.dat, line 3: VINT = 0 m3 is \"small\"", "tab\there \xC3\xA9 \xFF\x01"};
  int compared = 0;
  for (const fs::path& path : descriptions) {
    Description d = load(path);
    struct Case {
      const char* plan;
      bool sweep;
      std::string title;
      std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"scale", false, d.title, {}},
        {"scale", true, d.title, warnings},
        {"temperament", false, "  \"quoted\" \\ back\x7f \xE2\x82 cut ", warnings},
        {"file", true, "", {}},
    };
    for (const Case& c : cases) {
      TargetPlan plan;
      if (c.plan == std::string("temperament")) plan.temperament = &find_temperament("werckmeister3");
      if (c.plan == std::string("file"))
        plan.file = load_targets(std::string_view("degree,target\n1,523.25Hz\n"), "t.csv");
      const bool with_targets = plan.file || plan.temperament != nullptr;
      EvaluationOptions options;
      options.keep_sweep = c.sweep;
      const std::vector<NoteResult> notes =
          evaluate(d, with_targets ? resolve_targets(plan, d) : std::vector<DegreeTarget>{}, 0, options);
      const ResultsHeader header{"1.1.0", "in \"x\".dat", c.title, d.DIAPAS, with_targets, c.warnings};
      EXPECT_EQ(results_json_text(header, notes, c.sweep), json_text(results_json(header, notes, c.sweep)))
          << path << " " << c.plan << (c.sweep ? " with the sweeps" : "");
      ++compared;
    }
  }
  const ResultsHeader none{"1.1.0", "x.dat", "t", 440.0f};
  EXPECT_EQ(results_json_text(none, {}, false), json_text(results_json(none, {}, false)));
  EXPECT_EQ(compared, 4 * static_cast<int>(descriptions.size()));
}

// A note whose sweep finds no mode: null for the values that are not
// numbers, and its warning.
TEST(Results, NonFiniteValuesAreNull) {
  const Description d =
      load(description_of(fs::path(VRL_SOURCE_DIR) / "programs" / "vrl" / "testdata" / "numeric_vint_zero"));
  const std::vector<NoteResult> notes = evaluate(d, 0, {});
  ASSERT_FALSE(notes.empty());
  const Json doc = results_json({"1.1.0", "x.dat", d.title, d.DIAPAS}, notes, false);
  bool saw_null = false;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const Json& n = doc["notes"][i];
    EXPECT_FALSE(n.contains("sweep"));
    for (const char* key : {"otube", "cents", "sjus", "sounding_hz"}) {
      const float value = key == std::string("otube")   ? notes[i].OTUBE
                          : key == std::string("cents") ? notes[i].CENTS
                          : key == std::string("sjus")  ? notes[i].SJUS
                                                        : notes[i].sounding_hz();
      EXPECT_EQ(n[key].is_null(), !std::isfinite(value)) << key;
      saw_null = saw_null || n[key].is_null();
    }
    if (notes[i].warning == ModeWarning::kNoMode) {
      EXPECT_EQ(n["warning"], "no_mode");
    }
  }
  EXPECT_TRUE(saw_null);
  std::ostringstream csv;
  write_csv(csv, notes);
  EXPECT_NE(csv.str().find(",,"), std::string::npos) << csv.str();
}

// A table names the note a degree aims at: with a target given, the
// equal-tempered note nearest it, counted from the scale's note.
TEST(Results, TargetNoteName) {
  const auto note = [](const char* name, float scale_hz, TargetSource source, float target_hz) {
    NoteResult n{};
    n.name = name;
    n.OREF = static_cast<float>(static_cast<double>(scale_hz) * static_cast<double>(kTwoPi));
    n.target_source = source;
    n.target_used_hz = target_hz;
    return n;
  };
  const struct {
    NoteResult n;
    const char* shown;
  } cases[] = {
      {note("DO#", 554.365f, TargetSource::kScale, 587.33f), "DO#"},       // the scale's target: its name
      {note("DO#", 554.365f, TargetSource::kFile, 587.33f), "RE"},         // a diatonic row aimed at RE
      {note("DO#", 554.365f, TargetSource::kTemperament, 545.7f), "DO#"},  // a temperament's few cents
      {note("DO", 523.251f, TargetSource::kFile, 493.883f), "SI"},         // below DO, round the octave
      {note("SI", 493.883f, TargetSource::kFile, 1046.502f), "DO"},        // an octave and more above
      {note("DO", 523.251f, TargetSource::kFile, std::nanf("")), "DO"},    // no frequency: the name
      {note("LA4", 440.0f, TargetSource::kFile, 466.164f), "LA4"},         // not one of the twelve
  };
  for (const auto& c : cases) EXPECT_EQ(target_note_name(c.n), c.shown) << c.n.name << " " << c.n.target_used_hz;
}

// What a page says the notes are judged against: the file alone when it
// names every degree, else with the degrees it leaves to the temperament
// (on the tonic given, or the note of degree 1) or to the scale; the notes
// it names are said in the temperament, which tunes them.
TEST(Results, TargetsText) {
  const Description d =
      load(fs::path(VRL_SOURCE_DIR) / "examples" / "diatonic6" / "vrl.dat");  // degree 1 DO, 6 degrees
  const std::string every = "degree,target\n1,DO5\n2,RE5\n3,MI5\n4,FA5\n5,SOL5\n6,880Hz\n";
  const std::string some = "degree,target,weight\n1,DO5,1\n2,+3c,1\n6,,0\n";  // degree 6 keeps its target
  const std::string weights = "degree,target,weight\n3,,0\n5,,2\n";           // no target named
  const std::string hertz = "degree,target\n2,590Hz\n3,-5c\n";                // no note named
  const struct {
    const char* file;  // nullptr: none
    const char* temperament;
    std::optional<int> tonic;
    const char* said;
  } cases[] = {
      {nullptr, nullptr, std::nullopt, ""},
      {nullptr, "just", std::nullopt, "the just temperament on DO"},
      {nullptr, "just", 2, "the just temperament on RE"},
      {nullptr, "werckmeister3", 6, "the werckmeister3 temperament on FA#"},
      {nullptr, "equal", 7, "the equal temperament"},
      {"every", nullptr, std::nullopt, "the targets of t.csv"},
      {"every", "meantone", 2, "the targets of t.csv, its notes in the meantone temperament on RE"},
      {"every", "equal", 2, "the targets of t.csv"},
      {"hertz", "just", std::nullopt, "the targets of t.csv, the other degrees the just temperament on DO"},
      {"some", nullptr, std::nullopt, "the targets of t.csv, the other degrees the equal-tempered scale"},
      {"some", "just", 11, "the targets of t.csv, its notes and the other degrees in the just temperament on SI"},
      {"weights", "just", 2, "the just temperament on RE"},
      {"weights", nullptr, std::nullopt, "the equal-tempered scale"},
  };
  for (const auto& c : cases) {
    TargetPlan plan;
    const std::string file = c.file ? c.file : "";
    if (c.file) {
      plan.file = load_targets(file == "every"   ? every
                               : file == "some"  ? some
                               : file == "hertz" ? hertz
                                                 : weights,
                               "t.csv");
    }
    if (c.temperament) plan.temperament = &find_temperament(c.temperament);
    plan.tonic = c.tonic;
    EXPECT_EQ(targets_text(plan, d), c.said) << (c.file ? c.file : "-") << " " << (c.temperament ? c.temperament : "-");
  }
}

// A run that fails writes no results file (nor, with options, a report);
// one that succeeds replaces an old one whole.
TEST(Results, FilesOnlyFromARunThatEndedWell) {
  ScratchDir dir("vrl_results_failed");
  spit(dir / "vrl.dat", "title only\n");
  ProgramRun failed = run_program(VRL_BINARY, {"--degree", "0", "--json", "r.json", "--csv", "r.csv"}, dir.path(), "");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "vrl: vrl.dat, line 2: end of file (expected a text line)\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"vrl.dat"}));

  fs::copy_file(fs::path(VRL_SOURCE_DIR) / "examples" / "pendant4" / "vrl.dat", dir / "vrl.dat",
                fs::copy_options::overwrite_existing);
  spit(dir / "r.json", std::string(100000, 'x'));
  ProgramRun ok = run_program(VRL_BINARY, {"--degree", "1", "--quiet", "--json", "r.json"}, dir.path(), "");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(Json::parse(slurp(dir / "r.json"))["notes"].size(), 1u);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"r.json", "vrl.dat", "vrl.out"}));
}

}  // namespace
}  // namespace vrl
