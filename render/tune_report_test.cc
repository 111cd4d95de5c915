// The solve line of the console table: each count with its noun in the
// singular for one and in the plural otherwise.
#include "render/tune_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vrl {
namespace {

TEST(TuneReport, SolveLineCountsInTheRightNumber) {
  struct Case {
    int iterations;
    long evaluations;
    int restarts;
    std::string line;
  };
  const Case cases[] = {
      {0, 0, 0, " solve: 0 iterations, 0 evaluations, 0 restarts, 2.5 ms"},
      {1, 1, 1, " solve: 1 iteration, 1 evaluation, 1 restart, 2.5 ms"},
      {2, 40, 2, " solve: 2 iterations, 40 evaluations, 2 restarts, 2.5 ms"},
      {11, 101, 4, " solve: 11 iterations, 101 evaluations, 4 restarts, 2.5 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TuneResult result;
    result.stats = {c.iterations, c.evaluations, c.restarts, 2.5f};
    std::ostringstream out;
    write_console(out, {"1.1.0", "in.dat", "out.dat", 2.0f, &result});
    std::string text = out.str();
    ASSERT_FALSE(text.empty());
    text.pop_back();
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.line);
  }
}

}  // namespace
}  // namespace vrl
