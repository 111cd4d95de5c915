// Every public entry of the library reports its faults as a vrl::Error: a
// caller that catches const vrl::Error& alone gets every one of them, with
// its kind, its stream and its line, and a message that begins with them.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "programs/value_lists.h"
#include "testing/tune_designs.h"
#include "tuner/tune.h"
#include "vrl/description.h"
#include "vrl/error.h"
#include "vrl/evaluation.h"
#include "vrl/rewrite.h"

namespace vrl {
namespace {

// Each call parses the design anew, so a case may alter its copy without touching the other cases.
Description exact() { return load_description(std::string_view(design_text()), "exact.dat"); }

// The change is made after parsing, which lets a case hold counts that loading itself would
// refuse, such as the 201 holes of the stream case.
Description with(const std::function<void(Description&)>& set) {
  Description d = exact();
  set(d);
  return d;
}

TuneSettings diameters(const Description& d) {
  TuneSettings s;
  s.values = every_diameter(d);
  return s;
}

// Only the first occurrence is replaced, and it must exist: when find gives npos,
// std::string::replace throws std::out_of_range, which the loop below reports as a foreign
// exception.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST(LibraryErrors, EveryEntryThrowsAVrlErrorWithItsKindStreamAndLine) {
  struct Case {
    const char* what;
    // Run only inside the loop's try block, so building the table throws none of the expected
    // errors. Results are discarded.
    std::function<void()> call;
    Fault kind;
    // Empty when the error names no stream; the check on the message's beginning is then skipped.
    std::string stream;
    // 0 when the error belongs to no line of a text.
    int line;
  };
  // Captured by reference in several cases, so it has to outlive the table. The expected line
  // numbers count lines of this text and move if the design's layout changes.
  const std::string text = design_text();
  const Case cases[] = {
      {"a bad real in a text",
       [&] { load_description(std::string_view(replaced(text, "0.003 0.003", "0.003 0.0O3")), "my.dat"); },
       Fault::kBadReal, "my.dat", 11},
      {"a text that ends too soon", [&] { load_description(std::string_view(text.substr(0, text.find(" DIAPAS")))); },
       Fault::kEndOfFile, "vrl.dat", 16},
      {"more holes than the capacity, from a stream",
       [&] {
         // The newlines around the 6 make it match as a whole line, not as the first digit of a
         // longer number.
         std::istringstream in(replaced(text, " NTROU\n6\n", " NTROU\n201\n"));
         load_description(in, "big.dat");
       },
       Fault::kCapacity, "big.dat", 7},
      {"a degree above NTESS", [] { evaluate(exact(), 8); }, Fault::kBadDegree, "degree", 0},
      {"evaluate, NTESS set beyond the capacity", [] { evaluate(with([](Description& d) { d.NTESS = 70; })); },
       Fault::kInvalid, "description", 0},
      {"evaluate, NTROU set beyond the capacity", [] { evaluate(with([](Description& d) { d.NTROU = 300; })); },
       Fault::kInvalid, "description", 0},
      {"check_description", [] { check_description(with([](Description& d) { d.NTESS = 61; })); }, Fault::kInvalid,
       "description", 0},
      {"tune with nothing to vary", [] { tune(exact(), TuneSettings{}); }, Fault::kTune, "", 0},
      {"tune, NTESS set beyond the capacity",
       [] {
         const Description d = with([](Description& d) { d.NTESS = 70; });
         // The settings are built before tune is entered. Expecting kInvalid here, where unusable
         // values give kTune, pins the count as the fault reported.
         tune(d, diameters(d));
       },
       Fault::kInvalid, "description", 0},
      {"tune, NTROU set beyond the capacity",
       [] {
         const Description d = with([](Description& d) { d.NTROU = 300; });
         tune(d, diameters(d));
       },
       Fault::kInvalid, "description", 0},
      {"tune, a NaN among the varied values",
       [] {
         // Index 3 is the fourth of the design's six holes, so the NaN lies among the diameters in
         // use.
         const Description d = with([](Description& d) { d.DTROU[3] = std::numeric_limits<float>::quiet_NaN(); });
         tune(d, diameters(d));
       },
       Fault::kTune, "", 0},
      {"tune, a hole at the end of the ints",
       [] {
         TuneSettings s;
         // Holes are indexed from 0 here; adding 1 to this index to get a hole's number would
         // overflow int.
         s.values = {{TunedRecord::kDTROU, std::numeric_limits<int>::max()}};
         tune(exact(), s);
       },
       Fault::kTune, "", 0},
      {"tune with drill sizes and no diameter varied",
       [] {
         TuneSettings s;
         // A valid value that is no diameter, so the request is not refused merely for being
         // empty.
         s.values = {{TunedRecord::kVINT}};
         s.drills.step = 0.1;
         tune(exact(), s);
       },
       Fault::kTune, "", 0},
      {"tune with every degree at weight 0",
       [] {
         const Description d = exact();
         TuneSettings s = diameters(d);
         s.targets.resize(static_cast<std::size_t>(d.NTESS));
         for (DegreeTarget& t : s.targets) t.weight = 0.0f;
         tune(d, s);
       },
       Fault::kTune, "", 0},
      {"rewrite with another hole count",
       [&] {
         const Description d = exact();
         Description tuned = d;
         tuned.NTROU = 5;
         // A changed value as well, so that the two descriptions differ in more than their hole
         // count.
         tuned.VINT = 1e-4f;
         rewrite_description(text, d, tuned);
       },
       Fault::kInvalid, "", 0},
      {"record_line, NTROU set beyond the capacity",
       [] { record_line(with([](Description& d) { d.NTROU = 201; }), ValueRecord::kDiameters); }, Fault::kInvalid, "",
       0},
      {"value_of a hole beyond the lists",
       [] {
         value_of(exact(), {TunedRecord::kDTROU, kMaxHoles});
       },
       Fault::kTune, "", 0},
      {"set_value of a hole below the lists",
       [] {
         Description d = exact();
         set_value(d, {TunedRecord::kDTROU, -1}, 0.001f);
       },
       Fault::kTune, "", 0},
      {"parse_vary of an unknown name", [] { parse_vary("XYZ"); }, Fault::kUsage, "", 0},
      {"parse_holes from 0", [] { parse_holes("--holes", "0,2"); }, Fault::kUsage, "", 0},
      {"parse_range of 1", [] { parse_range("1"); }, Fault::kUsage, "", 0},
      {"varied_values beyond NTROU",
       [] {
         VaryRequest request;
         request.diameters = true;
         // Counted from 1, unlike the index in a varied value: 7 is the first hole beyond the
         // design's six.
         request.holes = {7};
         varied_values(request, exact());
       },
       Fault::kUsage, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      // Reached only when the call returns normally; the failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), c.kind) << fault_name(e.kind()) << ": " << e.what();
      EXPECT_EQ(e.stream(), c.stream) << e.what();
      EXPECT_EQ(e.line(), c.line) << e.what();
      std::string head = c.stream;
      if (c.line > 0) head += ", line " + std::to_string(c.line);
      if (!head.empty()) {
        // Searching backwards from position 0 can match only at the very start, so the result is 0
        // or npos.
        EXPECT_EQ(std::string(e.what()).rfind(head + ": ", 0), 0u) << e.what();
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not a vrl::Error: " << e.what();
    }
  }
}

}  // namespace
}  // namespace vrl
