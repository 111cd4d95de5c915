// A request in the air given, and the table of its notes by temperature.
#include "request/air.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "description/air_values.h"

namespace vrl {

void play_in_air(Request& r, const Air& air) {
  r.text = text_with_air(r.text, r.name, air, r.unit);
  r.air = air;
}

AirTable air_table(const Description& d, const std::vector<DegreeTarget>& targets, const Air& base, LengthUnit unit) {
  AirTable table;
  table.base = base;
  for (int c = 10; c <= 35; c += 5) table.celsius.push_back(static_cast<float>(c));
  const std::size_t n = table.celsius.size();
  for (std::size_t k = 0; k < n; ++k) {
    Air air = base;
    air.celsius = table.celsius[k];
    Description warm = d;
    set_air(warm, air, unit);
    const std::vector<NoteResult> notes = targets.empty() ? evaluate(warm, 0) : evaluate(warm, targets, 0);
    if (k == 0) {
      for (const NoteResult& note : notes) {
        table.rows.push_back({note.degree, target_note_name(note), std::vector<float>(n), 0.0f});
      }
    }
    for (std::size_t i = 0; i < notes.size() && i < table.rows.size(); ++i) {
      table.rows[i].cents[k] = targets.empty() ? notes[i].CENTS : notes[i].cents_used();
    }
  }
  // The least-squares slope over the temperatures, in double.
  double mean_t = 0.0;
  for (float c : table.celsius) mean_t += static_cast<double>(c) / static_cast<double>(n);
  for (AirTableRow& row : table.rows) {
    double mean_c = 0.0;
    for (float c : row.cents) mean_c += static_cast<double>(c) / static_cast<double>(n);
    double num = 0.0, den = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      const double dt = static_cast<double>(table.celsius[k]) - mean_t;
      num += dt * (static_cast<double>(row.cents[k]) - mean_c);
      den += dt * dt;
    }
    row.per_kelvin = std::isfinite(num) ? static_cast<float>(num / den) : std::numeric_limits<float>::quiet_NaN();
  }
  return table;
}

}  // namespace vrl
