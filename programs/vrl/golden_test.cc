// End-to-end tests: the real vrl program run in a temporary directory on
// committed cases, its report, console output, error output and exit status
// compared byte for byte with committed files.
//
// A case is a folder holding vrl.dat, or description.txt naming a shared
// description file relative to the folder (neither: the program must create
// vrl.dat itself), answer.txt (the console input; absent: none), and the expected vrl.out,
// console.txt, stderr.txt (absent: empty) and status.txt (absent: 0).
// Setting VRL_UPDATE_GOLDEN=1 rewrites the expected files from the program's
// output instead of comparing; review the diff before committing it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace {

using vrl::slurp;
using vrl::spit;

struct Outcome {
  std::string report, console, errors, status;
  bool description_exists;  // vrl.dat is there after the run
  std::string description;  // and holds this
};

// Runs vrl in a fresh directory holding the case's vrl.dat.
Outcome run_case(const fs::path& dir) {
  fs::path work = fs::temp_directory_path() / ("vrl_golden_" + dir.parent_path().filename().string() + "_" +
                                               dir.filename().string() + "_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  if (fs::exists(dir / "vrl.dat")) {
    fs::copy_file(dir / "vrl.dat", work / "vrl.dat");
  } else if (fs::exists(dir / "description.txt")) {
    std::string shared = slurp(dir / "description.txt");
    while (!shared.empty() && (shared.back() == '\n' || shared.back() == ' ')) shared.pop_back();
    fs::copy_file(dir / shared, work / "vrl.dat");
  }
  std::string input = fs::exists(dir / "answer.txt") ? (dir / "answer.txt").string() : "/dev/null";
  std::string command = "cd '" + work.string() + "' && '" VRL_BINARY "' < '" + input +
                        "' > console.txt 2> stderr.txt; echo $? > status.txt";
  int rc = std::system(command.c_str());
  EXPECT_EQ(rc, 0) << command;
  Outcome out;
  out.report = slurp(work / "vrl.out");
  out.console = slurp(work / "console.txt");
  out.errors = slurp(work / "stderr.txt");
  out.status = slurp(work / "status.txt");
  out.description = slurp(work / "vrl.dat", &out.description_exists);
  fs::remove_all(work);
  return out;
}

std::vector<fs::path> cases_in(const fs::path& root) {
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.is_directory()) cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

void check_cases(const fs::path& root) {
  const bool update = std::getenv("VRL_UPDATE_GOLDEN") != nullptr;
  std::vector<fs::path> cases = cases_in(root);
  ASSERT_FALSE(cases.empty()) << root;
  for (const fs::path& dir : cases) {
    SCOPED_TRACE(dir.string());
    Outcome got = run_case(dir);
    if (update) {
      spit(dir / "vrl.out", got.report);
      spit(dir / "console.txt", got.console);
      if (!got.errors.empty())
        spit(dir / "stderr.txt", got.errors);
      else
        fs::remove(dir / "stderr.txt");
      if (got.status != "0\n")
        spit(dir / "status.txt", got.status);
      else
        fs::remove(dir / "status.txt");
      continue;
    }
    bool has_status = false;
    std::string status = slurp(dir / "status.txt", &has_status);
    EXPECT_EQ(got.status, has_status ? status : "0\n");
    EXPECT_EQ(got.errors, slurp(dir / "stderr.txt"));
    EXPECT_EQ(got.report, slurp(dir / "vrl.out"));
    EXPECT_EQ(got.console, slurp(dir / "console.txt"));
    // A missing description is created empty; a given one is left as it was.
    EXPECT_TRUE(got.description_exists);
    if (!fs::exists(dir / "vrl.dat") && !fs::exists(dir / "description.txt")) {
      EXPECT_EQ(got.description, "");
    }
  }
}

TEST(Golden, DriverCases) { check_cases(fs::path(VRL_SOURCE_DIR) / "programs" / "vrl" / "testdata"); }

TEST(Golden, Examples) { check_cases(fs::path(VRL_SOURCE_DIR) / "examples"); }

}  // namespace
