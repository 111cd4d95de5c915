// The spreadsheet CSV reader: every form a spreadsheet saves reads as the
// plain file; numbers with a decimal comma and a unit; the faults named.
#include "base/csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vrl/error.h"

namespace vrl {
namespace {

// The rows as one text: fields parted by '|', rows by '/', each with its line.
std::string shown(const CsvTable& t) {
  std::string s;
  for (const CsvRow& r : t.rows) {
    s += std::to_string(r.line) + ":";
    for (std::size_t i = 0; i < r.fields.size(); ++i) s += (i ? "|" : "") + r.fields[i];
    s += "/";
  }
  return s;
}

TEST(Csv, SpreadsheetFormsReadAsThePlainFile) {
  const std::string plain = "2:degree|hz/3:1|440.5/5:3|523.2/";
  struct Case {
    const char* text;
    char separator;
    const char* rows;
  };
  const Case cases[] = {
      {"# tuner\ndegree,hz\n1,440.5\n\n3,523.2\n", ',', plain.c_str()},
      {"\xEF\xBB\xBF# tuner\r\ndegree,hz\r\n1,440.5\r\n\r\n3,523.2\r\n", ',', plain.c_str()},
      {"# tuner\ndegree\thz\n1\t440.5\n\n3\t523.2", '\t', plain.c_str()},
      {"# tuner\ndegree;hz\n1;440.5\n\n3;523.2\n", ';', plain.c_str()},
      {"# tuner\n degree , hz \n1,\t440.5\n  \n3 ,523.2\n", ',', plain.c_str()},
      {"# tuner\ndegree;hz\n1;440.5\n;\n3;523.2\n;;\n", ';', plain.c_str()},
      {"# tuner\n\"degree\",\"hz\"\n1,\"440.5\"\n\n3,523.2\n", ',', plain.c_str()},
      // Tabs beside commas pad; a tab file keeps its empty fields.
      {"degree,\thz\n", ',', "1:degree|hz/"},
      {"1\t\t0\n", '\t', "1:1||0/"},
      {"degree\ttarget\tweight\n4\t\t\n", '\t', "1:degree|target|weight/2:4||/"},
      {"1;;\n", ';', "1:1||/"},
      // Quotes keep separators and quotes inside them.
      {"1,\"a, \"\"b\"\"\",c\n", ',', "1:1|a, \"b\"|c/"},
      {"1,\"746,4\" Hz\n", ',', "1:1|746,4Hz/"},
      {"\"a;b\",\"c\td\"\n", ',', "1:a;b|c\td/"},
      {"", ',', ""},
      {"\xEF\xBB\xBF", ',', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CsvTable t = read_csv(c.text, "t.csv");
    EXPECT_EQ(t.name, "t.csv");
    EXPECT_EQ(t.separator, c.separator);
    EXPECT_EQ(shown(t), c.rows);
  }
}

TEST(Csv, Refused) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {std::string("\xFF\xFE"
                   "d\0e\0",
                   6),
       "t.csv: is UTF-16 text (\"Unicode text\"): save it as CSV, UTF-8 or plain text, instead"},
      {"degree,hz\n1,\"440\n", "t.csv, line 2: a quote (\") is opened and not closed on this line"},
  };
  for (const Case& c : cases) {
    try {
      read_csv(c.text, "t.csv");
      ADD_FAILURE() << "taken: " << c.text;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.kind(), Fault::kUsage);
    }
  }
}

TEST(Csv, Numbers) {
  struct Case {
    const char* field;
    const char* unit;
    double value;  // NaN: not a number
  };
  const double no = std::nan("");
  const Case cases[] = {
      {"746.4", "hz", 746.4},
      {"746.4Hz", "hz", 746.4},
      {"746,4 HZ", "hz", 746.4},
      {"746.4hz", "", no},
      {"-13.7c", "c", -13.7},
      {"+5", "", 5.0},
      {"1e3", "", 1000.0},
      {"2.5E-1mm", "mm", 0.25},
      {".5", "", 0.5},
      {"5.", "", 5.0},
      {"1,234.5", "", no},
      {"1.234,5", "", no},
      {"", "", no},
      {"Hz", "hz", no},
      {"-", "", no},
      {"1e", "", no},
      {"inf", "", no},
      {"nan", "", no},
      {"0x10", "", no},
      {"1e999", "", no},
      {"4 4", "", no},
      {"440 Hz Hz", "hz", no},
      {"3mm", "c", no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " in " + c.unit);
    const std::optional<double> v = csv_number(c.field, c.unit);
    if (std::isnan(c.value)) {
      EXPECT_FALSE(v.has_value()) << *v;
    } else {
      ASSERT_TRUE(v.has_value());
      // The decimal comma gives the very double of the point.
      std::uint64_t got = 0, want = 0;
      std::memcpy(&got, &*v, sizeof got);
      std::memcpy(&want, &c.value, sizeof want);
      EXPECT_EQ(got, want) << std::hex << got << " " << want;
    }
  }
}

}  // namespace
}  // namespace vrl
