// The air of a run in its JSON, its console table and its page.
#include "render/air_report.h"

#include <cmath>
#include <cstdio>

#include "description/air_values.h"
#include "render/html/parts.h"

namespace vrl {

Json air_json(const Air& air, LengthUnit unit) {
  const AirState s = air_state(air);
  const AirValues v = air_values(air, unit);
  Json doc = Json::object();
  doc["temperature"] = json_real(air.celsius);
  doc["humidity"] = json_real(air.humidity);
  doc["co2"] = json_real(air.co2);
  doc["pressure"] = json_real(air.kpa);
  doc["speed_of_sound"] = json_real(static_cast<float>(s.speed));
  doc["density"] = json_real(static_cast<float>(s.density));
  doc["RHO"] = json_real(v.RHO);
  doc["GAMMA"] = json_real(v.GAMMA);
  doc["PATM"] = json_real(v.PATM);
  doc["unit"] = unit_name(unit);
  const std::string outside = outside_formula_range(air);
  doc["extrapolated"] = outside.empty() ? Json(nullptr) : Json(outside);
  return doc;
}

Json air_table_json(const AirTable& table) {
  Json t = Json::object();
  t["humidity"] = json_real(table.base.humidity);
  t["co2"] = json_real(table.base.co2);
  t["pressure"] = json_real(table.base.kpa);
  Json celsius = Json::array();
  for (float c : table.celsius) celsius.push_back(json_real(c));
  t["celsius"] = std::move(celsius);
  Json notes = Json::array();
  for (const AirTableRow& r : table.rows) {
    Json row = Json::object();
    row["degree"] = r.degree;
    row["name"] = r.name;
    Json cents = Json::array();
    for (float c : r.cents) cents.push_back(json_real(c));
    row["cents"] = std::move(cents);
    row["cents_per_kelvin"] = json_real(r.per_kelvin);
    notes.push_back(std::move(row));
  }
  t["notes"] = std::move(notes);
  return t;
}

namespace {

std::string cell(float v, int decimals, bool sign) {
  if (!std::isfinite(v)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, sign ? "%+.*f" : "%.*f", decimals, static_cast<double>(v));
  return text;
}

std::string padded(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// What the table says of its columns above the warmest air the speed of
// sound was fitted to; empty when there is none.
std::string beyond_fitted_range(const AirTable& table) {
  std::string columns;
  for (float c : table.celsius) {
    if (c > 30.0f) columns += (columns.empty() ? "" : ", ") + cell(c, 0, false) + " C";
  }
  if (columns.empty()) return "";
  return "The " + columns +
         " column lies above the 30 C the speed of sound was fitted to: extrapolated, it may be off "
         "by more than its stated 0.03 %.";
}

}  // namespace

void write_air_table(std::ostream& out, const AirTable& table) {
  out << "Cents of each note against its target by the temperature of the air (" << cell(table.base.humidity, 0, false)
      << " % RH, " << shortest_decimal(table.base.co2) << " % CO2, " << shortest_decimal(table.base.kpa) << " kPa):\n";
  out << "deg  note    ";
  for (float c : table.celsius) out << padded(cell(c, 0, false) + " C", 8);
  out << "   c/K\n";
  for (const AirTableRow& r : table.rows) {
    std::string name = r.name.substr(0, 7);
    name.resize(7, ' ');
    out << padded(std::to_string(r.degree), 3) << "  " << name << ' ';
    for (float c : r.cents) out << padded(cell(c, 1, true), 8);
    out << padded(cell(r.per_kelvin, 2, true), 8) << '\n';
  }
  const std::string beyond = beyond_fitted_range(table);
  if (!beyond.empty()) out << beyond << '\n';
}

std::string air_table_section(const AirTable* table) {
  using html::attribute;
  using html::float_attribute;
  if (table == nullptr) return "";
  std::string s = "<section id=\"air\">\n<h2>Temperature of the air</h2>\n";
  s += "<p class=\"meta\">Cents of each note against its target as the air warms (" +
       xml_escape(shortest_decimal(table->base.humidity) + " % RH, " + shortest_decimal(table->base.co2) + " % CO2, " +
                  shortest_decimal(table->base.kpa) + " kPa") +
       "), and the change per kelvin.</p>\n<div class=\"scroll\">\n<table id=\"air-table\">\n<thead><tr><th>#</th><th "
       "class=\"name\">note</th>";
  for (float c : table->celsius) s += "<th>" + cell(c, 0, false) + " \u00B0C</th>";
  s += "<th>cents/K</th></tr></thead>\n<tbody>\n";
  for (const AirTableRow& r : table->rows) {
    s += "<tr" + attribute("data-degree", std::to_string(r.degree)) + float_attribute("data-per-kelvin", r.per_kelvin) +
         "><td class=\"deg\">" + std::to_string(r.degree) + "</td><td class=\"name\">" + xml_escape(r.name) + "</td>";
    for (float c : r.cents) s += "<td>" + cell(c, 1, true) + "</td>";
    s += "<td>" + cell(r.per_kelvin, 2, true) + "</td></tr>\n";
  }
  s += "</tbody>\n</table>\n</div>\n";
  const std::string beyond = beyond_fitted_range(*table);
  if (!beyond.empty()) s += "<p class=\"meta\">" + xml_escape(beyond) + "</p>\n";
  s += "</section>\n";
  return s;
}

}  // namespace vrl
