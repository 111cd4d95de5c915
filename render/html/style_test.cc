// The page's style sheet: what the page carries is render/html/style.css
// without its opening comment, and the build step that embeds it refuses a
// sheet that would end the C++ string early or break the page as XML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "render/html/html_report.h"
#include "render/html/parts.h"
#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kSheet = fs::path(VRL_SOURCE_DIR) / "render" / "html" / "style.css";
const fs::path kScript = fs::path(VRL_SOURCE_DIR) / "render" / "html" / "embed_css.cmake";

// The sheet's text after its opening comment and the line end that closes it.
std::string without_opening_comment(const std::string& sheet) {
  if (sheet.rfind("/*", 0) != 0) return sheet;
  std::size_t at = sheet.find("*/") + 2;
  if (sheet.compare(at, 1, "\n") == 0) ++at;
  return sheet.substr(at);
}

TEST(StyleSheet, PageCarriesTheSheetWithoutItsOpeningComment) {
  const std::string sheet = slurp(kSheet);
  ASSERT_EQ(sheet.rfind("/*", 0), 0u) << "the sheet opens with a comment saying what it is for";
  const std::string body = without_opening_comment(sheet);
  EXPECT_EQ(std::string(html::kStyle), body);
  EXPECT_EQ(body.find("/*"), std::string::npos) << "no other comment to reach the pages";

  std::ostringstream page;
  write_html_report(page, {"t", 440.0f, 0, {}, {}, "vrl test"});
  EXPECT_NE(page.str().find("<style>\n" + body + "</style>\n</head>\n"), std::string::npos);
}

// Runs the embedding script on a sheet; returns its status, with its
// messages on one line in *messages and the source it made in *source.
int embed(const ScratchDir& dir, const std::string& sheet, std::string* messages, std::string* source) {
  spit(dir / "style.css", sheet);
  fs::remove(dir / "style_css.cc");
  const std::string command = "'" VRL_CMAKE_COMMAND "' -DINPUT='" + (dir / "style.css").string() + "' -DOUTPUT='" +
                              (dir / "style_css.cc").string() + "' -P '" + kScript.string() + "' > '" +
                              (dir / "messages").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  // CMake wraps its messages: every run of blanks and line ends as one blank.
  std::istringstream words(slurp(dir / "messages"));
  messages->clear();
  for (std::string word; words >> word;) *messages += (messages->empty() ? "" : " ") + word;
  *source = slurp(dir / "style_css.cc");
  return status;
}

TEST(StyleSheet, EmbeddingRefusesWhatTheStringOrThePageCannotHold) {
  struct Case {
    std::string sheet;
    std::string refusal;  // in the script's messages
  };
  const Case cases[] = {
      {"/* end */\na::after { content: \")vrl_css\"; }\n", "holds )vrl_css\", which would end the raw string"},
      {"ul > li { color: red; }\nli:not(:first-child)<b { }\n", "holds \"<\""},
      {"a { font-family: \"A & B\"; }\n", "holds \"&\""},
      {"a::after { content: \"]]>\"; }\n", "holds \"]]>\""},
      {"/* never closed\na { }\n", "the opening comment is not closed"},
  };
  ScratchDir dir("vrl_style_embed");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    std::string messages, source;
    EXPECT_NE(embed(dir, c.sheet, &messages, &source), 0);
    EXPECT_NE(messages.find(c.refusal), std::string::npos) << messages;
    EXPECT_NE(messages.find("style.css"), std::string::npos) << "the message names the sheet: " << messages;
    EXPECT_EQ(source, "") << "nothing made";
  }

  // A sheet it takes: the comment dropped, every other byte kept, '>' and
  // quotes included.
  std::string messages, source;
  ASSERT_EQ(embed(dir, "/* what it is\n   for */\nul > li::before { content: \"\\201C)\"; }\n", &messages, &source), 0)
      << messages;
  EXPECT_NE(source.find("R\"vrl_css(ul > li::before { content: \"\\201C)\"; }\n)vrl_css\";"), std::string::npos)
      << source;
}

}  // namespace
}  // namespace vrl
