// Reading --tolerance and the values it gives for a description.
#include "programs/tolerance_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "base/errors.h"
#include "base/shortest.h"
#include "programs/value_lists.h"
#include "tuner/maker_units.h"

namespace vrl {

namespace {

// The values the model takes with either sign (an angle, the terms of
// the embouchure correction): their draws may cross zero.
bool either_sign(TunedRecord r) {
  return r == TunedRecord::kPHASE || r == TunedRecord::kDLEMB0 || r == TunedRecord::kLEVRES ||
         r == TunedRecord::kPAREMB;
}

// A name as the list gives it: a per-hole record without an index plain.
std::string entry_name(const VariedValue& v) { return v.hole < 0 ? std::string(record_name(v.record)) : value_name(v); }

// A figure in the command line's units, with them: "1.74 mm", "30 cm3",
// "0.5" (a value stated as the description writes it).
std::string maker_text(const VariedValue& v, double maker) {
  const std::string unit = maker_unit(v);
  return shortest_decimal(static_cast<float>(maker)) + (unit.empty() ? "" : " " + unit);
}

}  // namespace

std::vector<ToleranceRequest> parse_tolerance(std::string_view spreads) {
  const auto bad = [&](std::string_view item, const std::string& why) {
    return OptionError("--tolerance: " + quote_token(item) + " " + why +
                       " (expected NAME=SIGMA or NAME=P%, e.g. DTROU=0.05,VINT=1%)");
  };
  if (trim_entry(spreads).empty()) throw OptionError("--tolerance: no value given (expected e.g. DTROU=0.05,VINT=1%)");
  std::vector<ToleranceRequest> requests;
  for (const std::string_view item : split_entries(spreads)) {
    if (item.empty()) throw OptionError("--tolerance: empty entry in " + quote_token(spreads));
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) throw bad(item, "has no '='");
    ToleranceRequest r;
    r.value = parse_value_name("--tolerance", trim_entry(item.substr(0, equals)));
    std::string_view number = trim_entry(item.substr(equals + 1));
    if (!number.empty() && number.back() == '%') {
      r.percent = true;
      number = trim_entry(number.substr(0, number.size() - 1));
    }
    double sigma = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), sigma);
    r.sigma = static_cast<float>(sigma);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(r.sigma) ||
        r.sigma < 0.0f) {
      throw bad(item, "does not give a spread that is a number >= 0");
    }
    for (const ToleranceRequest& other : requests) {
      if (other.value == r.value) throw bad(item, "names " + entry_name(r.value) + " a second time");
    }
    requests.push_back(r);
  }
  return requests;
}

std::vector<ToleranceValue> tolerance_values(const std::vector<ToleranceRequest>& requests, const Description& d,
                                             LengthUnit unit) {
  for (const ToleranceRequest& r : requests) {
    if (!per_hole(r.value.record)) continue;
    if (r.value.hole >= d.NTROU) {
      throw OptionError("--tolerance: " + value_name(r.value) + " is beyond the description's " +
                        std::to_string(d.NTROU) + (d.NTROU == 1 ? " hole" : " holes"));
    }
    if (r.value.hole < 0 && d.NTROU <= 0) {
      throw OptionError("--tolerance: " + entry_name(r.value) +
                        " stands for every hole, and the description has none: it names no value to study");
    }
  }
  // The request that gives v its spread: its own entry, else the entry of
  // its record for every hole (the last, were one given twice).
  const auto request_of = [&](const VariedValue& v) {
    const ToleranceRequest* every = nullptr;
    const ToleranceRequest* own = nullptr;
    for (const ToleranceRequest& r : requests) {
      if (r.value == v) own = &r;
      if (per_hole(v.record) && r.value.record == v.record && r.value.hole < 0) every = &r;
    }
    return own != nullptr ? own : every;
  };
  const auto every_hole_named = [&](TunedRecord record) {
    return std::any_of(requests.begin(), requests.end(),
                       [&](const ToleranceRequest& o) { return o.value.record == record && o.value.hole < 0; });
  };
  // The values in the order of first naming: a record without an index
  // gives every hole where it stands, an entry of one hole of it taking
  // its place among them.
  std::vector<VariedValue> named;
  const auto name = [&](const VariedValue& v) {
    if (std::find(named.begin(), named.end(), v) == named.end()) named.push_back(v);
  };
  for (const ToleranceRequest& r : requests) {
    if (r.value.hole < 0) {
      for (int i = 0; i < d.NTROU; ++i) name({r.value.record, i});
    } else if (!(per_hole(r.value.record) && every_hole_named(r.value.record))) {
      name(r.value);
    }
  }

  // Each value's spread from its own request, checked once.
  std::vector<ToleranceValue> values;
  for (const VariedValue& v : named) {
    const ToleranceRequest& r = *request_of(v);
    const float nominal = value_of(d, v);
    if (!std::isfinite(nominal)) throw OptionError("--tolerance: " + value_name(v) + " is not a finite number");
    if (r.percent && nominal == 0.0f && r.sigma > 0.0f) {
      throw OptionError("--tolerance: " + value_name(v) +
                        " is 0 in the description, so a percentage of it is no spread (give the spread in its unit)");
    }
    // The spread in the description's unit, and as the message gives it.
    const double given = static_cast<double>(r.sigma);
    const double nominal_maker = to_maker(v, nominal, unit);
    const double sigma_maker = r.percent ? std::fabs(nominal_maker) * given / 100.0 : given;
    const float sigma = static_cast<float>(r.percent ? std::fabs(static_cast<double>(nominal)) * given / 100.0
                                                     : from_maker(v, given, unit));
    const std::string stated = value_name(v) + " = " + maker_text(v, nominal_maker) + ", spread " +
                               maker_text(v, sigma_maker) + (r.percent ? " (" + shortest_decimal(r.sigma) + " %)" : "");
    if (!std::isfinite(sigma)) throw OptionError("--tolerance: " + stated + ": the spread is beyond a float");
    const bool crosses = static_cast<double>(sigma) * kToleranceCut > std::fabs(static_cast<double>(nominal));
    if (crosses && !either_sign(v.record)) {
      throw OptionError("--tolerance: " + stated + ": more than a quarter of the value (its draws would cross zero)");
    }
    values.push_back({v, nominal, sigma});
  }
  if (values.empty()) throw OptionError("--tolerance: the list names no value of the description to study");
  return values;
}

}  // namespace vrl
