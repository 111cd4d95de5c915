// The replacement of ill-formed UTF-8, and its agreement with the JSON
// writer's, so that a title shows alike in every output.
#include "render/utf8.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "render/html/svg.h"
#include "render/results.h"

namespace vrl {
namespace {

const std::string kR = "\xEF\xBF\xBD";  // U+FFFD

struct Utf8Case {
  std::string bytes, shown;
};

const Utf8Case kCases[] = {
    {"fl\xC3\xBBte \xE2\x80\x94 \xF0\x9F\x8E\xB5", "fl\xC3\xBBte \xE2\x80\x94 \xF0\x9F\x8E\xB5"},  // kept
    {"fl\xFBte \xE9t\xE9", "fl" + kR + "te " + kR + "t" + kR},  // Latin-1 bytes, one each
    {"\xE2\x82", kR},                                           // a cut sequence is one part
    {"\xE2\x82x", kR + "x"},                                    // ... and the byte after it is kept
    {"\xF0\x9F\x8E", kR},                                       // a cut four-byte sequence
    {"\xC0\xAF", kR + kR},                                      // overlong: two stray bytes
    {"\xED\xA0\x80", kR + kR + kR},                             // a surrogate: three
    {"\xF4\x90\x80\x80", kR + kR + kR + kR},                    // above U+10FFFF
    {"a\x80\x80"
     "b",
     "a" + kR + kR + "b"},              // lone continuation bytes
    {"\xE2\xC3\xA9", kR + "\xC3\xA9"},  // a lead cut by a new sequence
    {"", ""},
};

TEST(Utf8, EachIllFormedPartBecomesOneReplacementAsInTheJson) {
  for (const Utf8Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(valid_utf8(c.bytes), c.shown);
    // The JSON writer's rule (nlohmann's replace) is the same one.
    const std::string json = json_text(nlohmann::json(c.bytes));
    EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), c.shown);
    // The page and the CSV show the title so too.
    EXPECT_EQ(xml_escape(c.bytes), xml_escape(c.shown));
  }
}

}  // namespace
}  // namespace vrl
