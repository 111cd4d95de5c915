// The request path's refusals, worded with the caller's field names, and
// the path's order: the targets before the checks, a search of no degree
// refused before the notes.
#include "request/request.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vrl/error.h"

namespace vrl {
namespace {

std::string example_text(const char* name) {
  std::ifstream in(std::filesystem::path(VRL_SOURCE_DIR) / "examples" / name / "vrl.dat", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Request, RefusalNamesTheCallersFields) {
  struct Case {
    Compute compute;
    bool strict, force;
    std::size_t count;
    const char* expected;  // "" : not refused
    Fault kind;
  };
  const Case cases[] = {
      {Compute::kFit, false, false, 1, "d.dat: 1 implausible value, not fitted (FORCE fits it anyway)", Fault::kTune},
      {Compute::kStudy, false, false, 2, "d.dat: 2 implausible values, not studied (FORCE studies it anyway)",
       Fault::kTune},
      {Compute::kSearch, false, false, 3, "d.dat: 3 implausible values, not searched (FORCE searches it anyway)",
       Fault::kInvalid},
      {Compute::kSearch, true, true, 1, "d.dat: 1 implausible value (STRICT: nothing written)", Fault::kInvalid},
      {Compute::kNotes, true, false, 2, "d.dat: 2 implausible values (STRICT: nothing written)", Fault::kInvalid},
      {Compute::kNotes, false, false, 2, "", Fault::kInvalid},
      {Compute::kFit, false, true, 2, "", Fault::kTune},
      {Compute::kFit, true, true, 0, "", Fault::kTune},
  };
  for (const Case& c : cases) {
    Request r;
    r.name = "d.dat";
    r.compute = c.compute;
    r.strict = c.strict;
    r.force = c.force;
    r.fields = {"STRICT", "FORCE"};
    std::string said;
    Fault kind = Fault::kInvalid;
    try {
      refuse_implausible(r, c.count);
    } catch (const Error& e) {
      said = e.what();
      kind = e.kind();
      EXPECT_EQ(e.stream(), "d.dat");
    }
    EXPECT_EQ(said, c.expected) << c.expected;
    if (*c.expected != '\0') {
      EXPECT_EQ(kind, c.kind) << c.expected;
    }
  }
}

TEST(Request, PreparesTheNotesAndTellsEachWarningBeforeTheRefusal) {
  // The example read in cm has lengths a hundred times too small for one.
  Request r;
  r.text = example_text("diatonic6");
  r.name = "six.dat";
  r.unit = LengthUnit::kMm;
  r.compute = Compute::kFit;
  std::vector<std::string> told;
  r.on_warning = [&told](const std::string& w) { told.push_back(w); };
  try {
    prepare(r);
    ADD_FAILURE() << "not refused";
  } catch (const Error& e) {
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front().rfind("six.dat, line ", 0), 0u) << told.front();
    EXPECT_EQ(std::string(e.what()),
              "six.dat: " + implausible_values(told.size()) + ", not fitted (force fits it anyway)");
  }
  r.unit = LengthUnit::kM;
  told.clear();
  const Prepared p = prepare(r);
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(p.notes.size(), static_cast<std::size_t>(p.d.NTESS));
  EXPECT_FALSE(p.with_targets());
}

TEST(Request, ASearchOfNoDegreeIsRefusedByName) {
  Request r;
  r.text = example_text("diatonic6");
  r.name = "six.dat";
  Description none = load_description(std::string_view(r.text), r.name);
  none.NTESS = 0;
  r.description = &none;
  r.compute = Compute::kSearch;
  try {
    prepare(r);
    ADD_FAILURE() << "not refused";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "six.dat has no degree to search");
  }
}

}  // namespace
}  // namespace vrl
