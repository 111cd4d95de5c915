// vrl --designer: the page written with the description, its unit and the
// targets it is given embedded so that no byte of them can end the page's elements
// early; its name checked with the other outputs; and, in a build without
// the page (the sanitizer build), a one-line refusal with status 2 and no
// file made. What the page does in a browser is
// designer/tests/designer_test.mjs's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/designer_page.h"
#include "testing/program_runs.h"
#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kPendant = fs::path(VRL_SOURCE_DIR) / "examples" / "pendant4" / "vrl.dat";

TEST(Designer, Base64) {
  const struct {
    std::string bytes, text;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff\x80</", 5), "AP+APC8="}};
  for (const auto& c : cases) EXPECT_EQ(base64(c.bytes), c.text);
}

TEST(Designer, PageOrRefusal) {
  ScratchDir dir("vrl_designer");
  // Notes after the records that would end a script, open a comment and
  // hold bytes that are not UTF-8.
  std::string text = slurp(kPendant) + "</script><!-- \xe9\xff </SCRIPT>\n";
  spit(dir / "vrl.dat", text);
  const std::vector<std::string> args = {"--degree", "0", "--quiet", "--designer", "page.html"};
  const ProgramRun run = vrl_in(dir, args);
  if (!designer_built()) {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "vrl: --designer: this build of vrl has no designer page (emscripten was missing when it was built)\n");
    EXPECT_FALSE(fs::exists(dir / "page.html"));
    EXPECT_FALSE(fs::exists(dir / "vrl.out"));
    return;
  }
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = slurp(dir / "page.html");
  EXPECT_NE(page.find(">" + base64(text) + "</script>"), std::string::npos);
  EXPECT_NE(page.find("data-input=\"" + base64("vrl.dat") + "\" data-unit=\"m\""), std::string::npos);
  EXPECT_EQ(page.find("\xe9\xff"), std::string::npos);
  EXPECT_EQ(page.find("</SCRIPT>"), std::string::npos);
  EXPECT_NE(page.find("Content-Security-Policy"), std::string::npos);
  EXPECT_LT(page.size(), 1500000u);

  // To standard output: the same page.
  const ProgramRun out = vrl_in(dir, {"--degree", "0", "--quiet", "--report", "r.out", "--designer", "-"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, page);
}

// A title whose bytes are not UTF-8 (a Latin-1 letter, a lone 0xFF, a
// sequence cut short) and a file name likewise: the page carries every
// byte of the file and of its name, the JSON of the same run shows the
// title with U+FFFD. That the page then starts with its table full is the
// browser test's.
TEST(Designer, TitlesThatAreNotUtf8AreCarriedWhole) {
  if (!designer_built()) GTEST_SKIP() << "this build has no designer page";
  const std::string pendant = slurp(kPendant);
  const std::string body = pendant.substr(pendant.find('\n'));
  const struct {
    std::string title, input, shown;
  } cases[] = {
      {"Ocarina en R\xe9 mineur", "vrl.dat", "Ocarina en R\xef\xbf\xbd mineur"},
      {"\xff", "vrl.dat", "\xef\xbf\xbd"},
      {"Pendant \xe2\x82", "R\xe9.dat", "Pendant \xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ScratchDir dir("vrl_designer_titles");
    const std::string text = c.title + body;
    spit(dir / c.input, text);
    const ProgramRun run =
        vrl_in(dir, {"--input", c.input, "--degree", "0", "--quiet", "--json", "r.json", "--designer", "page.html"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string page = slurp(dir / "page.html");
    EXPECT_NE(page.find("id=\"vrl-description\" data-input=\"" + base64(c.input) + "\" data-unit=\"m\">" +
                        base64(text) + "</script>"),
              std::string::npos);
    EXPECT_NE(slurp(dir / "r.json").find("\"title\": \"" + c.shown + "\""), std::string::npos);
  }
}

// The targets vrl is given reach the page: the file's bytes and name as
// base64 (a file holding what would end the script), the temperament by
// the table's name, the tonic as its pitch class; none of it without
// targets.
TEST(Designer, TargetsEmbedded) {
  if (!designer_built()) GTEST_SKIP() << "this build has no designer page";
  ScratchDir dir("vrl_designer_targets");
  spit(dir / "vrl.dat", slurp(kPendant));
  const std::string csv = "# </script><!-- \xe9\ndegree,target,weight\n1,DO5,1\n";
  spit(dir / "t.csv", csv);
  const std::string file = " data-name=\"" + base64("t.csv") + "\"";
  const std::string element = "<script type=\"application/octet-stream\" id=\"vrl-targets\"";
  const struct {
    std::vector<std::string> args;
    std::string embedded;  // the element's opening tag and text; empty: no element
  } cases[] = {
      {{}, ""},
      {{"--targets", "t.csv"}, element + file + ">" + base64(csv) + "</script>"},
      {{"--temperament", "Werckmeister3"}, element + " data-temperament=\"werckmeister3\"></script>"},
      {{"--targets", "t.csv", "--temperament", "just", "--tonic", "sol"},
       element + file + " data-temperament=\"just\" data-tonic=\"7\">" + base64(csv) + "</script>"},
      {{"--temperament", "vallotti", "--tonic", "SIb"},
       element + " data-temperament=\"vallotti\" data-tonic=\"10\"></script>"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--degree", "0", "--quiet", "--designer", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = vrl_in(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    if (c.embedded.empty()) {
      EXPECT_EQ(run.out.find("id=\"vrl-targets\""), std::string::npos);
    } else {
      EXPECT_NE(run.out.find(c.embedded), std::string::npos) << c.embedded;
    }
    EXPECT_EQ(run.out.find("</script><!--"), std::string::npos);
  }
}

// The unit of --unit reaches the page by its name, the one the page reads
// the file in (m without --unit).
TEST(Designer, UnitEmbedded) {
  if (!designer_built()) GTEST_SKIP() << "this build has no designer page";
  ScratchDir dir("vrl_designer_unit");
  spit(dir / "vrl.dat", slurp(kPendant));
  const struct {
    std::vector<std::string> args;
    std::string unit;
  } cases[] = {{{}, "m"}, {{"--unit", "mm"}, "mm"}, {{"--unit", " cm "}, "cm"}, {{"--unit", "in"}, "in"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--degree", "0", "--quiet", "--designer", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = vrl_in(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        run.out.find("id=\"vrl-description\" data-input=\"" + base64("vrl.dat") + "\" data-unit=\"" + c.unit + "\">"),
        std::string::npos)
        << c.unit;
  }
}

TEST(Designer, NameChecks) {
  ScratchDir dir("vrl_designer_names");
  spit(dir / "vrl.dat", slurp(kPendant));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--designer", "vrl.dat"}, "vrl: --designer vrl.dat: it is the input file (vrl --help lists the options)\n"},
      {{"--html", "p.html", "--designer", "p.html"},
       "vrl: --designer p.html: --html writes the same file (vrl --help lists the options)\n"},
      {{"--json", "-", "--designer", "-"},
       "vrl: only one of --json, --csv, --html and --designer can go to standard output (-) (vrl --help lists the "
       "options)\n"},
      {{"--designer", ""}, "vrl: --designer: the file name is empty (vrl --help lists the options)\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--degree", "0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = vrl_in(dir, args);
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"vrl.dat"});
}

}  // namespace
}  // namespace vrl
