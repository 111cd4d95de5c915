#include "programs/progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vrl {
namespace {

// The bar on a clock set by hand: nothing in the first second, then the
// count, the rate and the time left redrawn in place, wiped at the end;
// nothing at all when the output is not a terminal.
TEST(ProgressBar, ShownAfterASecondOnATerminalAndWiped) {
  std::ostringstream out;
  double now = 0.0;
  {
    ProgressBar bar("vrl-tune", true, "instruments", out, [&] { return now; });
    now = 0.5;
    bar(100, 1000);
    EXPECT_EQ(out.str(), "") << "nothing in the first second";
    now = 2.0;
    bar(400, 1000);
    const std::string shown = "vrl-tune: [############..................] 400/1000 instruments, 200 per s, 3 s left";
    EXPECT_EQ(out.str(), "\r" + shown);
    out.str("");
    now = 3.0;
    bar(1000, 1000);
    EXPECT_EQ(out.str(), "\r" + std::string(shown.size(), ' ') + "\r");
    out.str("");
  }
  EXPECT_EQ(out.str(), "") << "once wiped, the end writes nothing more";

  // A bar still shown when it goes (a run that fails) is wiped then.
  {
    ProgressBar bar("vrl-finger", true, "", out, [&] { return now; });
    bar(1, 4);
    EXPECT_EQ(out.str().rfind("\rvrl-finger: [#######.......................] 1/4, 0 per s, 9 s left", 0), 0u)
        << out.str();
    out.str("");
  }
  EXPECT_EQ(out.str().find_first_not_of(" \r"), std::string::npos);
  EXPECT_FALSE(out.str().empty());

  out.str("");
  {
    ProgressBar bar("vrl-tune", false, "instruments", out, [&] { return now; });
    bar(1, 4);
    bar(4, 4);
  }
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace vrl
