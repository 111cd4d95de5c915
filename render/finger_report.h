// What vrl-finger shows of a fingering search: the console table (per
// degree the current row with its cents and rank, the best fingerings with
// their cents, and the chart's when it is chosen under a limit of changed
// holes; the summaries of the rows as given and of the chart), the same as
// JSON data, and one HTML page with the best fingerings of each degree
// drawn as circles.
#ifndef VRL_RENDER_FINGER_REPORT_H_
#define VRL_RENDER_FINGER_REPORT_H_

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/note_loop.h"
#include "fingering/layout.h"
#include "fingering/search.h"
#include "render/finger_chart_svg.h"
#include "render/results.h"

namespace vrl {

struct FingerReport {
  std::string version;                 // "1.1.0"
  std::string input;                   // the description's name
  std::optional<std::string> written;  // the description written with the chart (--write)
  std::string title;
  float DIAPAS = 0.0f;
  int holes = 0;
  const FingeringSearch* search = nullptr;
  std::vector<NoteResult> current;  // the description as given, against the targets
  int best = 3;
  std::vector<int> keep_closed = {};   // 1-based
  int changes = -1;                    // negative: every fingering
  int max_open_changes = -1;           // negative: none
  float prefer_playable = -1.0f;       // negative: the chart by cents alone
  bool playability = false;            // the fingerings carry their playability cost
  std::vector<int> opening = {};       // with playability: the holes in opening order (forked fingerings)
  const HoleLayout* layout = nullptr;  // the holes' arrangement, for the page's chart; none: no chart
  bool with_targets = false;
  std::vector<std::string> warnings = {};  // plausibility warnings of a search forced through them
  std::string targets = {};  // with targets, what they are in words (targets_text); empty: "the targets given"
  // How the table names the program's outputs to its reader: what lists
  // every fingering, and how the chart is written (vrl-finger gives its
  // options: "--json and --html", "--write FILE").
  std::string lists_all = "the JSON and the page";
  std::string writes_chart = "writing the chart";
  bool air_written = false;  // the chart's air record was written too (vrl-finger --air)
  // The air the fingerings were evaluated in, in words ("30 C, 0 % RH,
  // ...: RHO 1.16, ..."); empty: the description's own air record.
  std::string air = {};
};

// What was tried, in one sentence: "every fingering was tried, 4096 a
// degree" or "only the fingerings within 2 changes of each degree's row
// were tried (277 a degree), not every fingering".
std::string searched_text(const FingerReport& report);

// The note degree k (0-based) aims at, as the table, the JSON and the page
// name it: target_note_name (render/results.h) of the row as given against
// its target; the scale's name when the report holds no such note.
std::string degree_name(const FingerReport& report, std::size_t k);

// The console shows at most this many best fingerings a degree (the JSON
// and the page hold every one asked for), and says so when more were.
constexpr std::size_t kConsoleBest = 5;

void write_console(std::ostream& out, const FingerReport& report);

// The chart's forked fingerings (fingering/playability.h), and with a
// hand its playability cost (the sum of its fingerings').
int forked_count(const FingerReport& report, bool chosen);
long chart_cost(const FingeringSearch& search);

// {"program", "version", "input", "written", "title", "diapas", "holes",
// "search": {"every_fingering", "fingerings_per_degree", "changes",
// "keep_closed", "max_open_changes", "best", "said"}, "notes": [{"degree",
// "name" (degree_name), with targets "scale_name" (the scale's name),
// "target_hz", "current": {"fingering", "cents", "sounding_hz",
// "rank", "tried"}, "best": [{"rank", "fingering", "cents",
// "sounding_hz"}], "chosen": {..., "open_changes"}}], "summary":
// {"current", "chart"}, "warnings"}. The chosen fingering's figures are
// those of the chart evaluated whole, as vrl gives them. With playability,
// every fingering has "playability" and "forked", "search" has
// "prefer_playable" and the summary "playability": {"forked_current",
// "forked_chart", "chart_cost"}.
Json report_json(const FingerReport& report);

// The chosen fingerings as the player's chart draws them.
// REQUIRES: report.layout.
FingerChart chart_of(const FingerReport& report);

// The page: the header with both summaries, then per degree the best
// fingerings as circles (filled: closed) with their cents, the current
// fingering and its rank beside them; with a layout, the player's chart
// of the chosen fingerings under it. Same input, same bytes.
void write_finger_page(std::ostream& out, const FingerReport& report);

}  // namespace vrl

#endif  // VRL_RENDER_FINGER_REPORT_H_
