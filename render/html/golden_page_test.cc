// Golden pages: the real programs' HTML pages (vrl's of the pendant
// example, vrl-tune's of render/testdata/pendant_no_mode.dat) compared
// byte for byte with committed ones, so that a change of the page's
// markup, style or figures is seen in review. VRL_UPDATE_GOLDEN=1 rewrites
// them (as the other golden files); review the diff before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kSource = fs::path(VRL_SOURCE_DIR);
const fs::path kGolden = kSource / "render" / "html" / "testdata";

// The first line where two texts differ, both versions shown.
std::string first_difference(const std::string& expected, const std::string& got) {
  std::istringstream a(expected), b(got);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) return "the same lines (line ends differ)";
    if (!more_a || !more_b || la != lb) {
      return "line " + std::to_string(line) + "\n  expected: " + (more_a ? la : "(end)") +
             "\n  got:      " + (more_b ? lb : "(end)");
    }
  }
}

void check_golden(const std::string& name, const std::string& page) {
  const fs::path path = kGolden / name;
  if (std::getenv("VRL_UPDATE_GOLDEN") != nullptr) {
    spit(path, page);
    return;
  }
  bool exists = false;
  const std::string expected = slurp(path, &exists);
  ASSERT_TRUE(exists) << path << " is missing (VRL_UPDATE_GOLDEN=1 writes it)";
  EXPECT_TRUE(page == expected) << name << ": " << first_difference(expected, page);
}

TEST(Golden, HtmlPageOfAnExample) {
  ScratchDir dir("vrl_golden_page");
  fs::copy_file(kSource / "examples" / "pendant4" / "vrl.dat", dir / "vrl.dat");
  const ProgramRun run = run_program(VRL_BINARY, {"--degree", "0", "--quiet", "--html", "page.html"}, dir.path(), "");
  ASSERT_EQ(run.status, 0) << run.err;
  check_golden("pendant4.html", slurp(dir / "page.html"));
}

#ifdef VRL_TUNE_BINARY
// Before and after, and a note without a mode on both sides.
TEST(Golden, HtmlPageOfATuneRunWithANoteWithoutAMode) {
  ScratchDir dir("vrl_golden_tune_page");
  fs::copy_file(kSource / "render" / "testdata" / "pendant_no_mode.dat", dir / "vrl.dat");
  const ProgramRun run = run_program(VRL_TUNE_BINARY, {"--quiet", "--html", "page.html"}, dir.path(), "");
  ASSERT_EQ(run.status, 0) << run.err;
  check_golden("pendant_no_mode.tune.html", slurp(dir / "page.html"));
}
#endif

}  // namespace
}  // namespace vrl
