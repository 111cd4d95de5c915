// What the programs do alike with their command lines (CLI11): --help
// and --version on standard output, and the one exit-status rule: a
// command line that is not taken (CLI11's parse faults, an OptionError) is
// one line on standard error with exit status 2, every other fault one
// line with status 1, and 0 means every output asked for was written.
//
//   CLI::App app{"...", "vrl"};
//   ... app.add_option(...) ...
//   if (std::optional<int> status = parse_command_line(app, argc, argv, "vrl", "vrl 1.1.0")) return *status;
#ifndef VRL_PROGRAMS_COMMAND_LINE_H_
#define VRL_PROGRAMS_COMMAND_LINE_H_

#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>

#include "programs/option_error.h"
#include "programs/output_file.h"

namespace vrl {

// "PROGRAM: MESSAGE (PROGRAM --help lists the options)" on standard error,
// the message on one line; returns the exit status 2.
inline int usage_error(const std::string& program, std::string message) {
  message = one_line(std::move(message));
  while (!message.empty() && message.back() == ' ') message.pop_back();
  std::cerr << program << ": " << message << " (" << program << " --help lists the options)\n";
  return 2;
}

// The fault e of program on one line of standard error; returns its exit
// status: 2 for an OptionError (with the hint of usage_error), else 1.
inline int report_fault(const std::string& program, const Error& e) {
  if (dynamic_cast<const OptionError*>(&e) != nullptr) return usage_error(program, e.what());
  std::cerr << program << ": " << one_line(e.what()) << "\n";
  return 1;
}

// An option that takes a value never takes a following option as it:
// "--json --quiet" would otherwise write the results into a file named
// "--quiet" and still show the trace. The first such argument, as the
// message of a usage error; nothing when there is none. Refused as a value:
// any argument that begins with "--", and one that begins with "-" and is
// the name of an option of app ("-h"); "-" alone (standard output) and a
// negative number are values. A value that begins so is given in the same
// argument, as --json=--quiet, or as ./--quiet. Arguments after "--" are
// not options and are left to CLI11.
inline std::optional<std::string> option_taken_as_value(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    if (arg.size() < 2 || arg[0] != '-') continue;
    // "--json=" gives no value: CLI11 then takes the next argument as one.
    const std::size_t equals = arg.find('=');
    if (equals != std::string::npos && equals + 1 < arg.size()) continue;
    if (equals != std::string::npos) arg.pop_back();
    const CLI::Option* option = app.get_option_no_throw(arg);
    if (option == nullptr || option->get_items_expected_min() == 0) continue;  // unknown, or a flag
    const std::string next = argv[i + 1];
    const bool looks_like_option =
        next.rfind("--", 0) == 0 || (next.size() > 1 && next[0] == '-' && app.get_option_no_throw(next) != nullptr);
    if (looks_like_option) {
      return arg + " needs a value, and " + next + " is not taken as one (such a value is given as " + arg + "=" +
             next + ")";
    }
    ++i;  // the value
  }
  return std::nullopt;
}

// Parses the command line into the options of app (an option never
// taking another as its value, above). Returns the exit status
// when the program ends here: after the usage (--help) or version_line
// (--version) on standard output, 0 (1 when standard output cannot be
// written); or a usage error. Returns nothing when the options are to be
// acted on.
inline std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv, const std::string& program,
                                             const std::string& version_line) {
  if (std::optional<std::string> problem = option_taken_as_value(app, argc, argv)) {
    return usage_error(program, *problem);
  }
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
  } catch (const CLI::CallForVersion&) {
    std::cout << version_line << "\n";
  } catch (const CLI::ParseError& error) {
    return usage_error(program, error.what());
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace vrl

#endif  // VRL_PROGRAMS_COMMAND_LINE_H_
