// libFuzzer target: the command lines of vrl, vrl-tune and vrl-finger, as
// argument vectors, through the same parse and the same checks of the file
// names as the programs, and the parse of their lists (vrl-tune's --vary,
// --holes, --range; vrl-finger's numbers and --keep-closed); no run, no
// file written.
//
// Input: byte 0 chooses the program (odd: vrl-tune; else with bit 1 set
// vrl-finger, without it vrl); the rest
// is the arguments after the program's name, separated by NUL bytes, at
// most 24 of them.
//
// Besides the sanitizers, it checks that a parse ends with a status (0, 1
// or 2) or with options, never with an exception; that an option that
// takes a value never took, as a separate argument, one that begins with
// "--"; that the file-name checks do not throw; and that vrl's parse with
// only the options its command line names is its parse with every option.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "programs/command_line.h"
#include "programs/output_names.h"
#include "programs/value_lists.h"
#include "programs/vrl-finger/finger_options.h"
#include "programs/vrl-tune/tune_options.h"
#include "programs/vrl/vrl_options.h"
#include "vrl/error.h"

namespace {

// Swallows what --help, --version and the usage errors print.
struct Silenced {
  std::ostringstream sink;
  std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
  std::streambuf* err = std::cerr.rdbuf(sink.rdbuf());
  ~Silenced() {
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
  }
};

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "command_line_fuzz: %s\n", what);
  std::abort();
}

// The values a parse that was taken holds came from the arguments: none of
// them may begin with "--" unless it was given as --option=value.
void check_values(const std::vector<std::string>& args, const std::vector<const std::string*>& values) {
  std::set<std::string> joined;
  for (const std::string& a : args) {
    const std::size_t equals = a.find('=');
    if (a.rfind("--", 0) == 0 && equals != std::string::npos) joined.insert(a.substr(equals + 1));
  }
  bool after_end = false;
  for (const std::string& a : args) after_end = after_end || a == "--";
  if (after_end) return;  // "--" hands the rest to CLI11 as it stands
  for (const std::string* v : values) {
    if (v->rfind("--", 0) == 0 && !joined.count(*v)) finding("an option was taken as the value of another");
  }
}

template <typename Options, typename AddOptions, typename Values, typename After>
void parse_as(const char* program, std::vector<std::string> args, AddOptions add, Values values, After after) {
  std::vector<char*> argv{const_cast<char*>(program)};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Options o;
  CLI::App app{"fuzz", program};
  add(app, o);
  std::optional<int> status;
  {
    Silenced quiet;
    status = vrl::parse_command_line(app, static_cast<int>(argv.size() - 1), argv.data(), program, "version");
  }
  if (status) {
    if (*status < 0 || *status > 2) finding("a status other than 0, 1 or 2");
    return;
  }
  check_values(args, values(o));
  static_cast<void>(vrl::check_names(vrl::named_files(o)));
  after(o);
}

// vrl sets up only the options its command line names: the parse must end
// as it does with every option set up, in status, words and options.
void check_named_parse(std::vector<std::string> args) {
  std::vector<char*> argv{const_cast<char*>("vrl")};
  for (std::string& a : args) argv.push_back(a.data());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  struct Parse {
    std::optional<int> status;
    std::string said;
    vrl::VrlOptions o;
  } parses[2];
  for (int named = 0; named < 2; ++named) {
    Parse& p = parses[named];
    CLI::App app{"fuzz", "vrl"};
    vrl::add_vrl_options(app, p.o, named ? vrl::NamedOptions(argc, argv.data()) : vrl::NamedOptions());
    Silenced quiet;
    p.status = vrl::parse_command_line(app, argc, argv.data(), "vrl", "version");
    p.said = quiet.sink.str();
  }
  if (parses[0].status != parses[1].status || parses[0].said != parses[1].said || !(parses[0].o == parses[1].o)) {
    finding("the named options parsed otherwise than every option");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool tune = (data[0] & 1) != 0;
  const bool finger = !tune && (data[0] & 2) != 0;
  std::vector<std::string> args(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      if (args.size() == 24) break;
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  if (args.size() == 1 && args[0].empty()) args.clear();
  try {
    if (finger) {
      parse_as<vrl::FingerOptions>(
          "vrl-finger", args, vrl::add_finger_options,
          [](const vrl::FingerOptions& o) {
            std::vector<const std::string*> v{&o.input, &o.best};
            for (const auto* f :
                 {&o.write, &o.keep_closed, &o.changes, &o.max_open_changes, &o.threads, &o.json, &o.html}) {
              if (*f) v.push_back(&**f);
            }
            return v;
          },
          [](const vrl::FingerOptions& o) {
            // The numbers and the list refuse what they do not take with
            // OptionError, and throw nothing else.
            try {
              static_cast<void>(vrl::search_settings(o));
              static_cast<void>(vrl::length_unit(o));
            } catch (const vrl::OptionError&) {
            }
          });
    } else if (!tune) {
      check_named_parse(args);
      parse_as<vrl::VrlOptions>(
          "vrl", args, [](CLI::App& app, vrl::VrlOptions& o) { vrl::add_vrl_options(app, o); },
          [](const vrl::VrlOptions& o) {
            std::vector<const std::string*> v{&o.input, &o.report};
            for (const auto* f : {&o.json, &o.csv, &o.html}) {
              if (*f) v.push_back(&**f);
            }
            return v;
          },
          [](const vrl::VrlOptions& o) {
            // The unit is a value or a problem, never a throw.
            std::string problem;
            static_cast<void>(vrl::length_unit(o, &problem));
          });
    } else {
      parse_as<vrl::TuneOptions>(
          "vrl-tune", args, vrl::add_tune_options,
          [](const vrl::TuneOptions& o) {
            std::vector<const std::string*> v{&o.input, &o.output, &o.vary, &o.range};
            for (const auto* f : {&o.holes, &o.json, &o.html}) {
              if (*f) v.push_back(&**f);
            }
            return v;
          },
          [](const vrl::TuneOptions& o) {
            // The lists refuse what they do not take with OptionError, and
            // throw nothing else.
            try {
              static_cast<void>(vrl::parse_vary(o.vary));
            } catch (const vrl::OptionError&) {
            }
            try {
              static_cast<void>(vrl::parse_range(o.range));
            } catch (const vrl::OptionError&) {
            }
            if (o.holes) {
              try {
                static_cast<void>(vrl::parse_holes("--holes", *o.holes));
              } catch (const vrl::OptionError&) {
              }
            }
          });
    }
  } catch (...) {
    finding("the parse threw");
  }
  return 0;
}
