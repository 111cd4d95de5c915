// The degree dialogue's selection rules and whole runs in memory.
#include "programs/console_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "base/errors.h"

namespace vrl {
namespace {

TEST(SelectDegrees, Table) {
  struct Case {
    int ideg, ntess;
    int first, count, ntess_after;
  };
  const Case cases[] = {
      {0, 12, 1, 12, 12},                    // zero: every degree
      {-3, 12, 1, 12, 12},                   // negative: every degree
      {5, 12, 5, 1, 5},                      // one degree; NTESS takes its value
      {12, 12, 12, 1, 12},                   // the last degree
      {1, 1, 1, 1, 1},     {0, 0, 1, 0, 0},  // no degree in the file: nothing evaluated
  };
  for (const Case& c : cases) {
    int ntess = c.ntess;
    NoteSelection s = select_degrees(c.ideg, ntess, "console", 1);
    EXPECT_EQ(s.first, c.first) << c.ideg << " " << c.ntess;
    EXPECT_EQ(s.count, c.count) << c.ideg << " " << c.ntess;
    EXPECT_EQ(ntess, c.ntess_after) << c.ideg << " " << c.ntess;
  }
}

TEST(SelectDegrees, RefusesDegreeAboveScale) {
  struct Case {
    int ideg, ntess, line;
    const char* message;
  };
  const Case cases[] = {
      {13, 12, 1, "console, line 1: degree 13 out of range (the scale has degrees 1 to 12; 0 evaluates every degree)"},
      {1, 0, 3, "console, line 3: degree 1 out of range (the scale has no degree; 0 evaluates every degree)"},
  };
  for (const Case& c : cases) {
    int ntess = c.ntess;
    try {
      select_degrees(c.ideg, ntess, "console", c.line);
      ADD_FAILURE() << "degree " << c.ideg << " accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), Fault::kBadDegree);
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(ntess, c.ntess);  // left as the file gave it
    }
  }
}

}  // namespace
}  // namespace vrl
