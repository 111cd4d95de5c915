// The shared checks of the command line's file names, with the lists of
// every program: "-" is standard output only for the options that say so,
// the message lists those options, and every refusal names the option and
// the file as given.
#include "programs/output_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

TEST(CheckNames, BothProgramsLists) {
  ScratchDir dir("vrl_check_names");
  spit(dir / "in.dat", "description\n");
  fs::create_symlink("in.dat", dir / "link.dat");
  fs::create_hard_link(dir / "in.dat", dir / "hard.dat");
  const std::string in = (dir / "in.dat").string();
  const std::string at = dir.path().string() + "/";
  const std::vector<std::string> vrl_stdout = {"--json", "--csv", "--html"};
  const std::vector<std::string> tune_stdout = {"--json", "--html"};
  const std::string is_input = ": it is the input file";
  struct Case {
    const char* what;
    std::vector<NamedFile> outputs;
    const std::vector<std::string>& stdout_options;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"every output elsewhere",
       {{"--report", at + "a.out"}, {"--json", at + "a.json"}, {"--csv", "-"}},
       vrl_stdout,
       std::nullopt},
      // A name "-" for an option that has no standard output is a file: it
      // may sit beside one output on standard output, but not beside a
      // second file of that name.
      {"a report named - beside the JSON on standard output",
       {{"--report", "-"}, {"--json", "-"}},
       vrl_stdout,
       std::nullopt},
      {"a tuned description named - beside the page on standard output",
       {{"--output", "-"}, {"--html", "-"}},
       tune_stdout,
       std::nullopt},
      {"two outputs on standard output",
       {{"--report", at + "a.out"}, {"--csv", "-"}, {"--html", "-"}},
       vrl_stdout,
       "only one of --json, --csv and --html can go to standard output (-)"},
      {"two outputs on standard output, two options listed",
       {{"--output", at + "t.dat"}, {"--json", "-"}, {"--html", "-"}},
       tune_stdout,
       "only one of --json and --html can go to standard output (-)"},
      {"an empty output", {{"--report", at + "a.out"}, {"--csv", ""}}, vrl_stdout, "--csv: the file name is empty"},
      {"the input through a symbolic link",
       {{"--output", at + "t.dat"}, {"--json", at + "link.dat"}},
       tune_stdout,
       "--json " + at + "link.dat" + is_input},
      {"the input through a hard link",
       {{"--report", at + "hard.dat"}},
       vrl_stdout,
       "--report " + at + "hard.dat" + is_input},
      {"the input spelt another way",
       {{"--report", at + "a.out"}, {"--html", at + "./x/../in.dat"}},
       vrl_stdout,
       "--html " + at + "./x/../in.dat" + is_input},
      {"two outputs on one file not there yet, named after the first",
       {{"--report", at + "r"}, {"--json", at + "a.json"}, {"--csv", at + "./r"}},
       vrl_stdout,
       "--csv " + at + "./r: --report writes the same file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check_names({{"--input", in}, c.outputs, c.stdout_options}), c.problem);
  }
  // The input's name is checked before any output's.
  EXPECT_EQ(check_names({{"--input", ""}, {{"--output", ""}}, tune_stdout}), "--input: the file name is empty");
}

}  // namespace
}  // namespace vrl
