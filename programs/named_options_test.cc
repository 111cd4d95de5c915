// vrl's command line parsed with only the options it names set up, against
// the same command line parsed with every option: the same status, the same
// words on both streams and the same options, for command lines that are
// taken, refused, ask for help or give an option as another's value.
#include "programs/named_options.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "programs/command_line.h"
#include "programs/vrl/vrl_options.h"

namespace vrl {
namespace {

struct Parsed {
  std::optional<int> status;
  std::string out, err;
  VrlOptions options;
};

Parsed parse(std::vector<std::string> args, bool only_named) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  Parsed p;
  CLI::App app{"vrl: test", "vrl"};
  add_vrl_options(app, p.options, only_named ? NamedOptions(argc, argv.data()) : NamedOptions());
  std::ostringstream out, err;
  std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
  std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
  p.status = parse_command_line(app, argc, argv.data(), "vrl", "vrl 1");
  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(NamedOptions, ParseAsWithEveryOption) {
  const std::vector<std::vector<std::string>> lines = {
      {"vrl", "--degree", "0", "--quiet", "--json", "r.json"},
      {"vrl", "--json=r.json", "--csv", "-", "--targets", "t.csv", "--temperament", "equal", "--tonic", "DO"},
      {"vrl", "--degree", "-3", "--unit", "mm", "--air", "T=30,RH=90", "--air-table", "--breath", "100:2000"},
      {"vrl", "--input", "a.dat", "--report", "a.out", "--html", "p.html", "--layout", "l.csv", "--sweep", "--strict"},
      {"vrl", "--json", "--quiet"},       // an option as another's value
      {"vrl", "--json=--quiet"},          // ... given in one argument
      {"vrl", "--json", "-h"},            // ... a short one
      {"vrl", "--jsn", "r.json"},         // unknown
      {"vrl", "--json"},                  // no value
      {"vrl", "--degree", "x"},           // not a number
      {"vrl", "--quiet=yes"},             // a flag's value
      {"vrl", "--quiet", "--quiet"},      // twice
      {"vrl", "-q"},                      // an unknown short name
      {"vrl", "extra"},                   // a positional
      {"vrl", "--", "--json", "r.json"},  // after "--"
      {"vrl", "--help"},
      {"vrl", "-h", "--quiet"},
      {"vrl", "--help=x"},
      {"vrl", "--version"},
      {"vrl", "--version", "--json", "r.json"},
  };
  for (const std::vector<std::string>& line : lines) {
    std::string shown;
    for (const std::string& a : line) shown += " " + a;
    SCOPED_TRACE(shown);
    const Parsed every = parse(line, false);
    const Parsed named = parse(line, true);
    EXPECT_EQ(named.status, every.status);
    EXPECT_EQ(named.out, every.out);
    EXPECT_EQ(named.err, every.err);
    EXPECT_TRUE(named.options == every.options);
  }
}

TEST(NamedOptions, Names) {
  std::vector<std::string> args = {"vrl", "--json=r.json", "--degree", "-1", "value", "-", "--quiet"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const NamedOptions named(static_cast<int>(argv.size()), argv.data());
  EXPECT_FALSE(named.every());
  EXPECT_TRUE(named("--json"));
  EXPECT_TRUE(named("--degree"));
  EXPECT_TRUE(named("-q,--quiet"));
  EXPECT_FALSE(named("--csv"));
  EXPECT_FALSE(named("--json=r.json"));
  EXPECT_FALSE(named("-1"));
  for (const char* every : {"-h", "--help", "--help-all", "-x", "-hq"}) {
    std::vector<std::string> asking = {"vrl", "--json", "r.json", every};
    std::vector<char*> v;
    for (std::string& a : asking) v.push_back(a.data());
    EXPECT_TRUE(NamedOptions(static_cast<int>(v.size()), v.data()).every()) << every;
  }
  EXPECT_TRUE(NamedOptions()("--anything"));
}

}  // namespace
}  // namespace vrl
