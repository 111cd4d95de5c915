// How vrl-tune and vrl-finger put a run's reports in place with the files
// it writes: the JSON and the page into their files, or the one of them
// named "-" onto standard output in place of the console table; the table
// on standard output otherwise, unless quiet. Every file is written whole,
// then standard output is written and flushed (without the folders'
// locks), then all the files are put in place together
// (write_files_together): when standard output fails, or
// one file cannot be put in place, every file keeps (or gets back) what it
// held. The other files (a written description) go in after the reports.
#ifndef VRL_PROGRAMS_REPORT_OUTPUTS_H_
#define VRL_PROGRAMS_REPORT_OUTPUTS_H_

#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/output_file.h"

namespace vrl {

struct ReportOutputs {
  const std::optional<std::string>& json;  // --json: a file, "-" or none
  const std::string& json_doc;
  const std::optional<std::string>& html;  // --html
  const std::string& page;
  bool quiet;
  std::function<void(std::ostream&)> console;  // writes the table; called only when it is shown
};

inline void write_reports(const ReportOutputs& r, const std::vector<OutputText>& others) {
  const bool json_to_stdout = r.json && *r.json == "-";
  const bool html_to_stdout = r.html && *r.html == "-";
  std::vector<OutputText> files;
  if (r.json && !json_to_stdout) files.push_back({*r.json, r.json_doc});
  if (r.html && !html_to_stdout) files.push_back({*r.html, r.page});
  files.insert(files.end(), others.begin(), others.end());
  write_files_together(files, [&] {
    if (json_to_stdout) {
      write_standard_output(r.json_doc);
    } else if (html_to_stdout) {
      write_standard_output(r.page);
    } else if (!r.quiet) {
      std::ostringstream table;
      r.console(table);
      write_standard_output(table.str());
    }
  });
}

}  // namespace vrl

#endif  // VRL_PROGRAMS_REPORT_OUTPUTS_H_
