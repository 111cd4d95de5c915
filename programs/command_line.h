// What vrl and vrl-tune do alike with their command lines (CLI11): --help
// and --version on standard output, and a command line that is not taken
// as one line on standard error with exit status 2.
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

// Parses the command line into the options of app. Returns the exit status
// when the program ends here: after the usage (--help) or version_line
// (--version) on standard output, 0 (1 when standard output cannot be
// written); or a usage error. Returns nothing when the options are to be
// acted on.
inline std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv, const std::string& program,
                                             const std::string& version_line) {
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
