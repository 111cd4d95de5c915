// What vrl-listen writes of its analyses: the measured notes CSV that
// vrl-tune --measured reads (a comment line per note saying where it was
// found), the console table, the JSON (every note, the pitch tracks, the
// breath's bend) and the page (each recording's pitch track in cents
// against time, the degrees' targets and the model's predictions drawn).
#ifndef VRL_PROGRAMS_VRL_LISTEN_LISTEN_REPORT_H_
#define VRL_PROGRAMS_VRL_LISTEN_LISTEN_REPORT_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/breath.h"
#include "render/results.h"

#include "listen/analysis.h"

namespace vrl {

// One note taken as a degree's measurement.
struct MeasuredNote {
  int degree = 0;
  std::string note_name;      // the degree's note ("LA#5"), empty without a description
  std::size_t recording = 0;  // index into ListenReport::analyses
  std::size_t note = 0;       // index into that analysis's notes
  float target_hz = 0.0f;     // the degree's target (NaN when unknown)
  float model_hz = 0.0f;      // what the model predicts it sounds (NaN: no mode)
};

// The bend of one note played from soft to loud: its steady frames' cents
// against the note's median, binned by level.
struct BreathPoint {
  float level_db = 0.0f;  // the median level of the bin's frames
  float cents = 0.0f;     // the median of its frames
  int frames = 0;
};
struct Breath {
  std::size_t recording = 0, note = 0;
  std::vector<BreathPoint> points;             // from soft to loud, bins of kBreathBinDb
  float cents_per_db = 0.0f;                   // the least-squares slope over the steady frames
  float softest_db = 0.0f, loudest_db = 0.0f;  // their levels' extremes
  float rise_cents = 0.0f;                     // cents_per_db times (loudest_db - softest_db)
};
inline constexpr float kBreathBinDb = 3.0f;
// A note whose steady levels span less than this is not a crescendo: its
// slope is warned of as meaningless.
inline constexpr float kBreathSpanDb = 6.0f;

Breath breath_of(const Analysis& a, std::size_t recording, std::size_t note);

// The model's bend of the degree a --breath recording is named as: its
// cents against the degree's target over the pressures swept (Pa), from
// breath_sweep. The level of a recording is not a calibrated pressure, so
// the two bends are compared by their range of cents, not point by point.
struct ModelBreath {
  double low_pa = 0.0, high_pa = 0.0;
  float density = 0.0f;          // the air's, kg/m3
  std::vector<float> pressures;  // Pa, low_pa first
  BreathNote note;               // the degree's, its cents at each pressure
};

struct ListenReport {
  std::string version;
  std::string description;  // the --input file
  std::vector<Analysis> analyses;
  std::vector<MeasuredNote> measured;  // in degree order; empty under --breath
  std::optional<Breath> breath;
  std::optional<ModelBreath> model_breath;  // under --breath with the degree named
  std::string no_model_breath;              // why there is none under --breath (one line)
  std::vector<std::string> warnings;        // as printed
};

std::string measured_csv(const ListenReport& r);
void write_console(std::ostream& out, const ListenReport& r);
Json report_json(const ListenReport& r);
void write_listen_page(std::ostream& out, const ListenReport& r);

// "1.23 s"; "0.5 cents" with the precision given.
std::string fixed(double value, int decimals);

}  // namespace vrl

#endif  // VRL_PROGRAMS_VRL_LISTEN_LISTEN_REPORT_H_
