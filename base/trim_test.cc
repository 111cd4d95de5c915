// Blank trimming: spaces go from both ends, nothing else does.
#include "base/trim.h"

#include <gtest/gtest.h>

namespace vrl {
namespace {

TEST(TrimBlanks, SpacesAtBothEndsOnly) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"  Pendant ocarina in C5   ", "Pendant ocarina in C5"},
      {"DO#  ", "DO#"},
      {"LA", "LA"},
      {"a  b", "a  b"},
      {"", ""},
      {"     ", ""},
      {"\tSI\t", "\tSI\t"},
      {" \r", "\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_blanks(c.text), c.trimmed) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vrl
