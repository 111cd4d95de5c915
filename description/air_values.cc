// The air of a run in a description's values and in its text.
#include "description/air_values.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/csv.h"
#include "base/errors.h"
#include "base/shortest.h"
#include "base/trim.h"
#include "vrl/rewrite.h"

namespace vrl {

AirValues air_values(const Air& air, LengthUnit unit) {
  const AirState s = air_state(air);
  const double metres = mm_per_unit(unit) / 1000.0;  // metres in one unit
  AirValues v;
  v.RHO = static_cast<float>(s.density * metres * metres * metres);
  v.PATM = static_cast<float>(s.pascals * metres);
  const double c = s.speed / metres;
  v.GAMMA = static_cast<float>(c * c * static_cast<double>(v.RHO) / static_cast<double>(v.PATM));
  return v;
}

void set_air(Description& d, const Air& air, LengthUnit unit) {
  const AirValues v = air_values(air, unit);
  d.RHO = v.RHO;
  d.GAMMA = v.GAMMA;
  d.PATM = v.PATM;
}

std::string text_with_air(std::string_view text, const std::string& name, const Air& air, LengthUnit unit) {
  const Description original = load_description(text, name);
  Description played = original;
  set_air(played, air, unit);
  return rewrite_description(text, original, played);
}

namespace {

struct Condition {
  const char* name;
  const char* unit;  // the suffix a value may end in
  double low, high;
  float Air::*field;
};

const Condition kConditions[] = {
    {"T", "C", -50.0, 70.0, &Air::celsius},
    {"RH", "%", 0.0, 100.0, &Air::humidity},
    {"CO2", "%", 0.0, 20.0, &Air::co2},
    {"P", "kPa", 10.0, 200.0, &Air::kpa},
};

std::string bound(double v) { return shortest_decimal(static_cast<float>(v)); }

}  // namespace

std::optional<Air> parse_air(std::string_view text, std::string* problem) {
  Air air;
  std::vector<std::string> seen;
  const std::string all = trim_blanks(text);
  if (all.empty()) {
    *problem = "give the conditions as T=30,RH=90,CO2=4,P=101.325 (any of them)";
    return std::nullopt;
  }
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    const std::string pair = trim_blanks(std::string_view(all).substr(start, comma - start));
    start = comma + 1;
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos) {
      *problem = quote_token(pair) + " is not NAME=VALUE (T=30,RH=90,CO2=4,P=101.325)";
      return std::nullopt;
    }
    const std::string name = trim_blanks(std::string_view(pair).substr(0, eq));
    std::string value = trim_blanks(std::string_view(pair).substr(eq + 1));
    const Condition* c = nullptr;
    for (const Condition& k : kConditions) {
      if (name == k.name) c = &k;
    }
    if (c == nullptr) {
      *problem = quote_token(pair) + ": " + quote_token(name) + " is not T (C), RH (%), CO2 (%) or P (kPa)";
      return std::nullopt;
    }
    for (const std::string& s : seen) {
      if (s == name) {
        *problem = name + " is given twice";
        return std::nullopt;
      }
    }
    seen.push_back(name);
    // "30°C" or "30°" is how a maker writes it: the degree sign is taken.
    if (std::string_view(c->unit) == "C") {
      const std::size_t sign = value.rfind("\xC2\xB0");
      if (sign != std::string::npos && (value.substr(sign) == "\xC2\xB0" || value.substr(sign) == "\xC2\xB0"
                                                                                                  "C")) {
        value.erase(sign, 2);
      }
    }
    const std::optional<double> number = csv_number(value, c->unit);
    if (!number) {
      *problem = quote_token(pair) + ": " + quote_token(value) + " is not a number";
      return std::nullopt;
    }
    const double v = *number;
    if (v < c->low || v > c->high) {
      *problem =
          quote_token(pair) + ": " + name + " must lie from " + bound(c->low) + " to " + bound(c->high) + " " + c->unit;
      return std::nullopt;
    }
    air.*(c->field) = static_cast<float>(v);
    if (comma == all.size()) break;
  }
  // The water vapour cannot exceed the pressure of the air it is in (the
  // water boils): the formulas would give a negative density.
  const AirState state = air_state(air);
  if (!(state.water_fraction < 1.0)) {
    char vapour[32];
    std::snprintf(vapour, sizeof vapour, "%.1f", state.water_fraction * state.pascals / 1000.0);
    *problem = quote_token(all) + ": at " + shortest_decimal(air.celsius) + " C, " + shortest_decimal(air.humidity) +
               " % RH is a water vapour pressure of " + vapour + " kPa, above the " + shortest_decimal(air.kpa) +
               " kPa of the air (water boils there): no such air";
    return std::nullopt;
  }
  return air;
}

std::string air_words(const Air& air) {
  return shortest_decimal(air.celsius) + " C, " + shortest_decimal(air.humidity) + " % RH, " +
         shortest_decimal(air.co2) + " % CO2, " + shortest_decimal(air.kpa) + " kPa";
}

std::string air_record_text(const Air& air, LengthUnit unit) {
  const AirValues v = air_values(air, unit);
  return "RHO " + shortest_decimal(v.RHO) + ", GAMMA " + shortest_decimal(v.GAMMA) + ", PATM " +
         shortest_decimal(v.PATM);
}

}  // namespace vrl
