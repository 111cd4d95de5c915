// The air of a run in its outputs: the JSON "air" object, and the table of
// each note's cents from 10 to 35 C with its cents per kelvin, on the
// console and on the page.
#ifndef VRL_RENDER_AIR_REPORT_H_
#define VRL_RENDER_AIR_REPORT_H_

#include <ostream>
#include <string>
#include <vector>

#include "acoustics/air.h"
#include "description/units.h"
#include "render/results.h"

namespace vrl {

// Each note's cents against its target at each temperature of the table,
// the other conditions those of the run; NaN where the note has no mode.
struct AirTableRow {
  int degree;
  std::string name;          // the note aimed at
  std::vector<float> cents;  // one per AirTable::celsius
  float per_kelvin;          // least-squares slope of cents over the temperatures (NaN: a note without mode)
};

struct AirTable {
  Air base;                    // the conditions but the temperature
  std::vector<float> celsius;  // 10, 15, ... 35
  std::vector<AirTableRow> rows;
};

// {"temperature", "humidity", "co2", "pressure" (C, %, %, kPa as given),
// "speed_of_sound" (m/s), "density" (kg/m3), "RHO", "GAMMA", "PATM" (the
// values set, in unit), "unit", "extrapolated" (null, or what lies outside
// the formulas' ranges)}.
Json air_json(const Air& air, LengthUnit unit);

// {"humidity", "co2", "pressure", "celsius": [...], "notes": [{"degree",
// "name", "cents": [...], "cents_per_kelvin"}]}.
Json air_table_json(const AirTable& table);

// The table as text, one row a note, headed by the conditions.
void write_air_table(std::ostream& out, const AirTable& table);

// The table as a page section (<section id="air">), or "" for none.
std::string air_table_section(const AirTable* table);

}  // namespace vrl

#endif  // VRL_RENDER_AIR_REPORT_H_
