// Every CSV the programs read, saved as a spreadsheet saves it: with a
// byte-order mark and CRLF, with tabs, with semicolons and decimal commas,
// with the units written after the numbers. Each form, under the plain
// file's name, gives the very bytes the plain file gives: vrl's JSON
// against a targets file, vrl-tune's JSON and calibrated description from
// measured notes, its JSON and drilled description from a drills list.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kExamples = fs::path(VRL_SOURCE_DIR) / "examples";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The plain file's lines after the header, each through f.
std::string rows_through(const std::string& text, const std::function<std::string(const std::string&)>& f) {
  std::string out;
  std::size_t at = 0;
  bool header = true;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    out += (header || line.empty() || line[0] == '#' ? line : f(line)) + "\n";
    header = false;
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

struct Form {
  const char* name;
  std::function<std::string(const std::string&)> make;
};

// The forms every file is read in; suffix writes the unit after each row's
// last field (or its second), as the kind of file takes it.
std::vector<Form> forms(const std::function<std::string(const std::string&)>& suffixed) {
  return {
      {"byte-order mark and CRLF", [](const std::string& t) { return "\xEF\xBB\xBF" + replaced(t, "\n", "\r\n"); }},
      {"tabs", [](const std::string& t) { return replaced(t, ",", "\t"); }},
      {"semicolons and decimal commas", [](const std::string& t) { return replaced(replaced(t, ",", ";"), ".", ","); }},
      {"units", suffixed},
  };
}

// text without the figures of the time a run took ("milliseconds": ...).
std::string timeless(std::string text) {
  const std::string key = "\"milliseconds\": ";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const std::size_t end = text.find_first_of(",\n}", at + key.size());
    text.replace(at + key.size(), end - at - key.size(), "-");
  }
  return text;
}

// Runs the program with the plain file, then with each form written in
// its place; every output file and the standard output must stay the same.
void expect_same_bytes(const char* program, const ScratchDir& dir, const std::vector<std::string>& args,
                       const std::string& csv_name, const std::string& plain, const std::vector<Form>& the_forms,
                       const std::vector<std::string>& outputs) {
  const auto run = [&](const std::string& text) {
    spit(dir.path() / csv_name, text);
    for (const std::string& o : outputs) fs::remove(dir.path() / o);
    const ProgramRun r = run_program(program, args, dir.path(), "");
    std::vector<std::string> written = {std::to_string(r.status), timeless(r.out), r.err};
    for (const std::string& o : outputs)
      written.push_back(fs::exists(dir.path() / o) ? slurp(dir.path() / o) : "(none)");
    return written;
  };
  const std::vector<std::string> expected = run(plain);
  ASSERT_EQ(expected[0], "0") << expected[2];
  for (const Form& f : the_forms) {
    SCOPED_TRACE(f.name);
    const std::string text = f.make(plain);
    ASSERT_NE(text, plain);
    const std::vector<std::string> got = run(text);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expected[k]) << "output " << k;
  }
}

TEST(SpreadsheetCsv, TargetsReadAsThePlainFile) {
  ScratchDir dir("vrl_spreadsheet_targets");
  fs::copy_file(kExamples / "diatonic6" / "vrl.dat", dir.path() / "vrl.dat");
  // Frequencies and cents beside the notes, so that decimals are read.
  const std::string plain =
      "degree,target,weight\n1,DO5,1\n2,587.33Hz,1\n3,-13.7c,0.5\n# the fourth\n4,FA5,1\n5,SOL5,1\n6,880.5Hz,1\n";
  std::vector<Form> the_forms =
      forms([](const std::string& t) { return replaced(replaced(t, "Hz", " hz"), "c,", " c,"); });
  // A header naming the unit of its bare numbers.
  the_forms.push_back({"a header degree,hz", [](const std::string&) {
                         return std::string(
                             "degree,hz,weight\n1,DO5,1\n2,587.33,1\n3,-13.7c,0.5\n# the fourth\n4,FA5,1\n5,SOL5,1\n"
                             "6,880.5,1\n");
                       }});
  expect_same_bytes(
      VRL_BINARY, dir,
      {"--input", "vrl.dat", "--report", "t.out", "--degree", "0", "--targets", "targets.csv", "--json", "-"},
      "targets.csv", plain, the_forms, {"t.out"});
}

TEST(SpreadsheetCsv, MeasuredNotesReadAsThePlainFile) {
  ScratchDir dir("vrl_spreadsheet_measured");
  fs::copy_file(kExamples / "prototype" / "vrl.dat", dir.path() / "vrl.dat");
  const std::string plain = slurp(kExamples / "prototype" / "measured.csv");
  std::vector<Form> the_forms =
      forms([](const std::string& t) { return rows_through(t, [](const std::string& row) { return row + "Hz"; }); });
  expect_same_bytes(VRL_TUNE_BINARY, dir,
                    {"--input", "vrl.dat", "--measured", "measured.csv", "--fit", "VINT,DLEMB0", "--output",
                     "calibrated.dat", "--json", "-"},
                    "measured.csv", plain, the_forms, {"calibrated.dat"});
}

TEST(SpreadsheetCsv, DrillsReadAsThePlainFile) {
  ScratchDir dir("vrl_spreadsheet_drills");
  fs::copy_file(kExamples / "diatonic6" / "vrl.dat", dir.path() / "vrl.dat");
  fs::copy_file(kExamples / "diatonic6" / "targets.csv", dir.path() / "targets.csv");
  std::string plain = "# my drills, in mm\n";
  for (int tenth = 20; tenth <= 120; tenth += 5)
    plain += std::to_string(tenth / 10) + "." + std::to_string(tenth % 10) + "\n";
  std::vector<Form> the_forms =
      forms([](const std::string& t) { return rows_through(t, [](const std::string& row) { return row + " mm"; }); });
  // One column has no separator: the tabs form is the plain file, and a
  // decimal comma cannot be told from two fields there.
  the_forms.erase(the_forms.begin() + 1, the_forms.begin() + 3);
  the_forms.push_back({"a header", [](const std::string& t) { return "Diameter (mm)\n" + t; }});
  expect_same_bytes(VRL_TUNE_BINARY, dir,
                    {"--input", "vrl.dat", "--vary", "DTROU", "--targets", "targets.csv", "--range", "3", "--drills",
                     "drills.csv", "--output", "tuned.dat", "--json", "-"},
                    "drills.csv", plain, the_forms, {"tuned.dat"});
}

}  // namespace
}  // namespace vrl
