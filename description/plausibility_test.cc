// The plausibility checks over the pendant with one mistake each, as a new
// user makes them: the volume in cm3, decimal commas, sizes in mm, a
// fingering code 2, a hole wider than the vessel; and the bundled examples,
// which have none.
#include "description/plausibility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/examples.h"
#include "testing/test_files.h"

namespace vrl {
namespace {

std::string pendant_text() {
  return slurp(std::filesystem::path(VRL_SOURCE_DIR) / "examples" / "pendant4" / "vrl.dat");
}

// The pendant (or text) with line n (1-based) replaced.
std::string with_line(int n, const std::string& replacement, const std::string& original = pendant_text()) {
  std::istringstream in(original);
  std::string text, l;
  for (int k = 1; std::getline(in, l); ++k) text += (k == n ? replacement : l) + "\n";
  return text;
}

// text with every line end a CR LF.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::vector<std::string> warnings_of(const std::string& text, const PlausibilityUnit& unit = {}) {
  const Description d = load_description(std::string_view(text));
  std::vector<std::string> lines;
  for (const PlausibilityWarning& w : plausibility_warnings(d, text, evaluate(d), unit)) {
    lines.push_back(warning_line("vrl.dat", w));
  }
  return lines;
}

TEST(Plausibility, OneWarningPerMistake) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"the volume in cm3",
       with_line(5, "43 cm3"),
       {"vrl.dat, line 5: VINT = 43 m3 is not a vessel flute's (they have 1e-06 to 0.005 m3); are the sizes in "
        "cm3?"}},
      {"decimal commas", with_line(9, "0,002 0,003 0,0049 0,0095"), {"vrl.dat, line 9: a decimal comma? write 0.002"}},
      {"decimal commas, the lines ending in CR LF",
       crlf(with_line(9, "0,002 0,003 0,0049 0,0095")),
       {"vrl.dat, line 9: a decimal comma? write 0.002"}},
      // Commas that separate values are the reader's own syntax.
      {"values separated by commas", with_line(9, "0.0020394456,0.0029933027,0.004893699,0.009513659"), {}},
      {"codes separated by commas", with_line(23, "1,0,1,1"), {}},
      {"a fingering code 2",
       with_line(23, "1 0 2 1   RE5"),
       {"vrl.dat, line 23: fingering code 2 for hole 3 of degree 3 (a code is 0 open or 1 closed)"}},
      {"a hole wider than the vessel",
       with_line(5, "5.0E-6", with_line(9, "0.0020394456 0.0029933027 0.004893699 0.025")),
       {"vrl.dat, line 9: DTROU(4) = 0.025 m is wider than the vessel (VINT = 5e-06 m3 is a sphere 0.0212..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.text.empty()) continue;  // the reader's test (FaultsBelowARecordNameIt) has it
    std::vector<std::string> got = warnings_of(c.text);
    // The sphere's diameter is cut where the expected text ends with "...".
    for (std::size_t k = 0; k < got.size() && k < c.warnings.size(); ++k) {
      const std::string& want = c.warnings[k];
      if (want.ends_with("...") && got[k].starts_with(want.substr(0, want.size() - 3))) got[k] = want;
    }
    EXPECT_EQ(got, c.warnings);
  }
}

// Sizes typed in mm: every size is out of range, and most notes find no
// mode; each record says so once.
TEST(Plausibility, SizesInAnotherUnit) {
  const std::vector<std::string> got = warnings_of(with_line(9, "2.04 2.99 4.89 9.51"));
  EXPECT_EQ(got, std::vector<std::string>{"vrl.dat, line 9: DTROU(1) = 2.04 m is not a vessel flute's (they have "
                                          "0.0005 to 0.03 m); are the sizes in mm?"});
  // Most notes without a mode, and nothing else amiss, says so.
  const Description d = load_description(std::string_view(pendant_text()));
  std::vector<NoteResult> notes = evaluate(d);
  for (std::size_t k = 0; k < 7; ++k) notes[k].warning = ModeWarning::kNoMode;
  const std::vector<PlausibilityWarning> modes = plausibility_warnings(d, pendant_text(), notes);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(warning_line("vrl.dat", modes[0]),
            "vrl.dat, line 9: 7 of 13 notes found no mode: are the sizes in another unit?");
  notes[6].warning = ModeWarning::kNone;
  EXPECT_TRUE(plausibility_warnings(d, pendant_text(), notes).empty()) << "half of them is not most";
  // Sizes in mm said to be in mm: the diameters pass, the lengths (in m) do not.
  const std::string mm = with_line(9, "2.04 2.99 4.89 9.51");
  const std::vector<PlausibilityWarning> in_mm =
      check_plausibility(load_description(std::string_view(mm)), mm, {1e-3, "mm"});
  ASSERT_FALSE(in_mm.empty());
  EXPECT_EQ(in_mm[0].message.find("DTROU"), std::string::npos) << in_mm[0].message;
}

TEST(Plausibility, BundledExamplesHaveNone) {
  for (const std::filesystem::path& dir : example_folders()) {
    SCOPED_TRACE(dir.string());
    EXPECT_EQ(warnings_of(slurp(dir / "vrl.dat")), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vrl
