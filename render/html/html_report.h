// The visual report: one self-contained HTML5 page (inline CSS and SVG, no
// script, nothing fetched) with the header and summary of a run, the
// tuning chart, the table of notes with their fingerings, and one reactance
// chart per note. With the notes before tuning as well, the summary, the
// tuning chart and the table show before and after; the reactance charts
// are those of the notes after; with varied values, a table of them before,
// after and drilled comes first. The summary's figures are summarize's
// (vrl/summary.h): a note without a mode counts at 1200 cents, and the
// page says so when there is one. A note of weight 0 (a targets file's) is
// marked "not counted" in the chart, the table and its sweep, and the
// header lists those notes.
//
// The page is polyglot markup: every element is closed and every attribute
// quoted, so it reads both as HTML5 and as well-formed XML. Each number a
// program may want back stands in a data- attribute as the shortest
// decimal that reads back as the same float ("null" when not finite); the
// text shows the same numbers rounded for people. Same input, same bytes.
//
//   HtmlPage page{d.title, d.DIAPAS, d.NTROU, evaluate(d, 0, {nullptr, true}), {}, "vrl 1.1.0"};
//   write_html_report(file, page);
#ifndef VRL_RENDER_HTML_HTML_REPORT_H_
#define VRL_RENDER_HTML_HTML_REPORT_H_

#include <ostream>
#include <string>
#include <vector>

#include "engine/breath.h"
#include "engine/note_loop.h"

namespace vrl {

// One varied value of a tuning, in the maker's units (mm, cm3, mm2).
struct PageValue {
  std::string name;   // "DTROU(3)"
  std::string unit;   // "mm"
  float before;       // the description's value
  float after;        // the continuous fit's
  float drilled;      // on a drill size; NaN when the fit was not drilled
  float low, high;    // the bounds it moved within
  bool moved;         // its start lay outside its bounds and was moved inside
  std::string flags;  // "at its upper bound", "fit at lower, drilled at lower"; empty: none
};

// One degree's cents over the instruments of a tolerance study: the
// percentiles a box and whiskers draws, the mean and the standard
// deviation, the samples without a mode.
struct PageSpread {
  int degree;
  std::string name;
  float p5, p25, median, p75, p95;
  float mean, sd;
  long without_mode;
};

// One value of a tolerance study and the largest spread its error alone
// gives a note (the linearised |slope x sigma|, cents).
struct PageRanked {
  std::string name;   // "DTROU(3)"
  std::string unit;   // "mm"; empty for a value stated as the description writes it
  float sigma;        // in that unit
  float cents;        // NaN: no note has a finite slope for it
  int degree;         // the note of that spread (0: none)
  std::string note;   // its name
  int without_slope;  // notes left out, their slope not finite
};

// A tolerance study as the page shows it.
struct PageStudy {
  std::string errors;                    // the errors drawn, as given: "DTROU=0.05,VINT=1%"
  long samples = 0;                      // the instruments drawn
  long within_all = 0;                   // those whose every note lies within +-10 cents
  std::vector<PageSpread> notes;         // per degree; empty: no spread chart
  long within_all_design = 0;            // those whose every note lies within +-10 cents of the design's own pitch
  std::string against = "its target";    // what within_all is within 10 cents of
  std::vector<PageRanked> ranking = {};  // the values, the most critical first; empty: no table of them
};

struct AirTable;  // render/air_report.h
// A breath sweep as the page draws it: each note's cents against the
// pressure, and the breath curve (the pressure at which each note is in
// tune), with the curve a fit asked for beside it.
struct PageBreath {
  double low_pa = 0.0, high_pa = 0.0;  // the range swept, Pa
  std::vector<float> pressures;        // BreathResult::pressures
  std::vector<BreathNote> notes;       // empty: no breath section
  std::vector<float> asked_pa = {};    // by degree, the curve a fit asked for; empty: none
};

// One stage of the clay as the page tables it, its sizes in the maker's
// units (mm, cm3, mm2).
struct PageStage {
  std::string name;
  double shrink = 0.0;          // the step that made it, a fraction
  std::vector<float> DTROU_mm;  // per hole
  float VINT_cm3 = 0.0f, SEMB_mm2 = 0.0f;
  float water_g = 0.0f;
  std::vector<float> notes_hz;  // per degree (NaN: no mode)
};

struct HtmlPage {
  std::string title;                   // the title line as read (shown trimmed)
  float DIAPAS;                        // frequency of LA, hertz
  int holes;                           // NTROU
  std::vector<NoteResult> notes;       // with their sweeps (keep_sweep); a note without one gets no curve
  std::vector<NoteResult> before;      // empty, or the same degrees before tuning, matched by degree
  std::string generator;               // the program and version, shown in the footer ("vrl 1.1.0")
  std::vector<PageValue> values = {};  // a tuning's varied values; empty: no table of them
  PageStudy spread = {};               // a tolerance study's; without notes, no spread chart
  // A line under the title saying what the figures are of (a calibration:
  // what the model was fitted to, and how well); empty: none.
  std::string context = {};
  // What the notes are judged against, in words (targets_text of
  // render/results.h); empty: the description's equal-tempered scale, or
  // "the targets given" when the notes carry targets of their own. The
  // header and the footer say it.
  std::string targets = {};
  PageBreath breath = {};              // without notes, no breath section
  std::vector<PageStage> stages = {};  // wettest first; empty: no stages section
  // The table of the notes' cents by the temperature of the air (an
  // AirTable of render/air_report.h); null: none.
  const AirTable* air = nullptr;
  // A fingering chart drawn as an <svg> element (render/finger_chart_svg.h),
  // shown after the table; empty: none.
  std::string chart_svg = {};
};

// The notes as the page shows them against the targets used are
// judged_against_targets's (render/results.h).

// Writes the whole page; out's failure state is the caller's to check.
void write_html_report(std::ostream& out, const HtmlPage& page);

}  // namespace vrl

#endif  // VRL_RENDER_HTML_HTML_REPORT_H_
