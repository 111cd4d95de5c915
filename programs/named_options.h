// The options a command line names, so that a program sets up with CLI11
// only those. CLI11 spends about 10,000 instructions setting up one option
// (its names split and checked against every option before it, its help
// text copied), which for vrl's options together is a quarter of a short
// run. CLI11 looks an option up only by a name the command line gives it,
// so the parse, its values and its every message are the same with the
// named options alone as with all of them.
//
//   const NamedOptions named(argc, argv);
//   if (named("--json")) app.add_option("--json", ...);
#ifndef VRL_PROGRAMS_NAMED_OPTIONS_H_
#define VRL_PROGRAMS_NAMED_OPTIONS_H_

#include <string_view>
#include <vector>

namespace vrl {

class NamedOptions {
 public:
  // Every option: for --help, the manual and whatever parses an argument
  // list of its own.
  NamedOptions() = default;

  // The long names argv[1..argc-1] give ("--json", "--json=r.json"), kept
  // as views into argv, which must outlive this. Every option when an
  // argument asks for help (-h, --help, --help-all) or is a cluster of
  // short names ("-q": a single '-' then anything but a digit), which no
  // scan of names can be sure of.
  NamedOptions(int argc, char** argv);

  // Whether an option of these names ("--json", or CLI11's list
  // "-j,--json") is to be set up.
  bool operator()(std::string_view names) const;

  bool every() const { return every_; }

 private:
  bool every_ = true;
  std::vector<std::string_view> named_;
};

}  // namespace vrl

#endif  // VRL_PROGRAMS_NAMED_OPTIONS_H_
